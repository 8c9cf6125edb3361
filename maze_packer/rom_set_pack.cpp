#include "maze_packer/rom_set_pack.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "maze_packer/maze_encoder.h"
#include "rom_common/maze_slots.h"

namespace packer {

namespace {

constexpr std::size_t kHeaderKept = level::kPatternTableOffset;  // header bytes 0 to 6

// Walks up the table, whose banks are in rising maze order, to the first bank ending at or after
// the maze. The number must not lie beyond the last bank, as the loop has no other stop.
std::size_t bank_index(int maze) {
  std::size_t b = 0;
  while (maze > rom::kBankTable[b].last_maze)
    ++b;
  return b;
}

bool holds(const rom::Bank& bank, int maze) {
  return maze >= bank.first_maze && maze <= bank.last_maze;
}

std::string bank_name(const rom::Bank& bank) {
  return "bank 0x" + rom::hex_digits(bank.base, 4) + " (mazes " + std::to_string(bank.first_maze) +
         " to " + std::to_string(bank.last_maze) + ")";
}

// "42", "42 and 43", "5, 6 and 7".
std::string maze_list(const std::vector<int>& mazes) {
  std::string text;
  for (std::size_t i = 0; i < mazes.size(); ++i) {
    if (i > 0)
      text += i + 1 == mazes.size() ? " and " : ", ";
    text += std::to_string(mazes[i]);
  }
  return text;
}

std::uint32_t entry_of(const rom::RomPair& program, int maze) {
  return program.long_word(rom::directory_entry_offset(maze));
}

// A maze's record as CHIP_DIG reads it: where it starts and how many bytes decoding read. A
// maze whose entry points into 5A/5B has none in 10A/10B.
struct Extent {
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last byte, within the pair image
  bool clean = false;
  bool in_maze_pair = false;
  std::size_t size() const { return end - first; }
  bool overlaps(std::size_t from, std::size_t to) const {
    return !in_maze_pair && first < to && from < end;
  }
};

// Gives one extent per maze, in maze order, so that extent() can find maze n at index n - 1. Mazes
// in 5A/5B still get an entry, an empty one, to keep the numbering.
std::vector<Extent> extents_of(const rom::RomPair& program) {
  std::vector<Extent> extents;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    if (rom::maze_image_offset(entry_of(program, maze))) {
      extents.push_back({0, 0, false, true});
      continue;
    }
    std::size_t first = *rom::maze_record_offset(program, maze);
    rom::DecodedRecord decoded = *rom::decode_maze(program, maze);
    std::size_t end = first + rom::kRecordStreamOffset + decoded.result.bytes_read;
    // The end is held to the image size because the byte maps filled from extents have exactly
    // that many elements.
    extents.push_back({first, std::min(end, program.size()), decoded.result.clean(), false});
  }
  return extents;
}

const Extent& extent(const std::vector<Extent>& extents, int maze) {
  return extents[static_cast<std::size_t>(maze - 1)];
}

// Header bytes 0 to 6 and every cell: what a level file carries of a maze.
bool same_level(const level::Level& a, const level::Level& b) {
  // The pattern table in header bytes 7 to 10 is left out because the encoder chooses its own, so
  // two records of the same level may differ there.
  return a.cells == b.cells &&
         std::equal(a.header.bytes.begin(), a.header.bytes.begin() + kHeaderKept,
                    b.header.bytes.begin());
}

struct FreeRun {
  std::size_t first;
  std::size_t length;
};

struct NewRecord {
  int maze;
  rom::Bytes bytes;  // header, then stream
  std::size_t stream_bytes;
  std::size_t at = 0;  // pair offset, once placed
};

NewRecord record_for(int maze, const level::LevelHeader& header, std::size_t header_bytes,
                     const EncodedMaze& encoded) {
  NewRecord record{maze, {}, encoded.stream.size()};
  record.bytes.assign(header.bytes.begin(), header.bytes.begin() + header_bytes);
  // With 7 header bytes the encoder's four table bytes complete the 11-byte header; with all 11
  // the record's own table is already copied, and adding another would shift the stream.
  if (header_bytes < level::kHeaderSize)
    record.bytes.insert(record.bytes.end(), encoded.patterns.begin(), encoded.patterns.end());
  record.bytes.insert(record.bytes.end(), encoded.stream.begin(), encoded.stream.end());
  return record;
}

// Why the record in 10A/10B of a maze must stay as and where it is, or nothing when it may be
// moved: only a clean record, inside its bank, that neither another record nor the directory
// overlaps and whose entry no other record reads can be.
std::optional<Pinned> pinned_record(const std::vector<Extent>& extents, int maze) {
  const Extent& own = extent(extents, maze);
  if (!own.clean)
    return Pinned::kGarbled;
  if (own.first < rom::kDirectoryEnd)
    return Pinned::kInDirectory;
  const std::size_t entry = rom::directory_entry_offset(maze);
  std::optional<Pinned> pinned;
  for (int other = 1; other <= rom::kMazeCount; ++other) {
    if (other == maze)
      continue;
    const Extent& e = extent(extents, other);
    if (e.overlaps(own.first, own.end))
      return Pinned::kShared;
    if (e.overlaps(entry + 2, entry + 4))
      pinned = Pinned::kEntryRead;
  }
  if (!pinned && own.end > rom::bank_of(maze)->base + rom::kBankSize)
    pinned = Pinned::kPastBank;
  return pinned;
}

// An unchanged maze whose record re-encoded with its own pattern table is shorter: its whole
// header stays, so it reads back exactly as before. Only a record that could be moved is one,
// though it may run past its bank: its new record goes inside.
std::optional<NewRecord> reencoding_of(const rom::RomPair& program,
                                       const std::vector<Extent>& extents, int maze) {
  const Extent& own = extent(extents, maze);
  if (own.in_maze_pair)
    return std::nullopt;
  if (auto pinned = pinned_record(extents, maze); pinned && *pinned != Pinned::kPastBank)
    return std::nullopt;
  rom::DecodedRecord decoded = *rom::decode_maze(program, maze);
  rom::PatternTable table;
  std::copy_n(decoded.level.header.bytes.begin() + level::kPatternTableOffset, table.size(),
              table.begin());
  EncodeResult encoded = encode_maze_stream(decoded.level.cells, table);
  if (!encoded)
    return std::nullopt;
  NewRecord record = record_for(maze, decoded.level.header, level::kHeaderSize, encoded.value());
  if (record.bytes.size() >= own.size())
    return std::nullopt;
  return record;
}

// Chooses a run for each record (records sorted largest first) so that each run holds the
// records put in it: first fit by backtracking, which is exact for the few records a bank
// holds. Gives the run of each record, or nothing when no choice fits.
std::optional<std::vector<std::size_t>> choose_runs(const std::vector<std::size_t>& sizes,
                                                    std::vector<std::size_t> room) {
  std::vector<std::size_t> chosen(sizes.size());
  constexpr long kBudget = 1'000'000;  // far above what 17 records and their runs need
  long steps = 0;
  // Tries each run for record i and goes on to record i + 1, undoing the choice when the rest
  // fails. Take sizes 6, 5 and 5 with room 10 and 6: 6 goes to the first run, 5 to the second, and
  // the last 5 finds only 4 and 1 left. The search then backs up, puts 6 into the second run, and
  // both 5s fill the first.
  auto place = [&](auto& self, std::size_t i) -> bool {
    if (i == sizes.size())
      return true;
    // Once the budget is spent, calls that still have a record to place fail at once, so the
    // search unwinds.
    if (++steps > kBudget)
      return false;
    for (std::size_t r = 0; r < room.size(); ++r) {
      bool tried = false;  // a run with the same room as one tried already gives the same
      for (std::size_t q = 0; q < r && !tried; ++q)
        tried = room[q] == room[r];
      if (tried || room[r] < sizes[i])
        continue;
      room[r] -= sizes[i];
      chosen[i] = r;
      if (self(self, i + 1))
        return true;
      room[r] += sizes[i];
    }
    return false;
  };
  if (!place(place, 0))
    return std::nullopt;
  return chosen;
}

std::size_t total_size(const std::vector<NewRecord*>& records) {
  std::size_t total = 0;
  for (const NewRecord* record : records)
    total += record->bytes.size();
  return total;
}

std::size_t total_length(const std::vector<FreeRun>& runs) {
  std::size_t total = 0;
  for (const FreeRun& run : runs)
    total += run.length;
  return total;
}

// Whether records of these sizes fit in the runs, one run holding several side by side.
bool sizes_fit(std::vector<std::size_t> sizes, const std::vector<FreeRun>& runs) {
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  std::size_t total = 0;
  for (std::size_t size : sizes)
    total += size;
  if (total > total_length(runs))
    return false;
  std::vector<std::size_t> room;
  for (const FreeRun& run : runs)
    room.push_back(run.length);
  return choose_runs(sizes, std::move(room)).has_value();
}

// The runs of a bank once the bytes of `joining` (records moved or re-encoded away) are free as
// well: touching runs become one.
std::vector<FreeRun> joined_runs(std::vector<FreeRun> runs, const rom::Bank& bank,
                                 std::span<const FreeRun> joining) {
  for (const FreeRun& bytes : joining) {
    const std::size_t first = std::max<std::size_t>(bytes.first, bank.base);
    const std::size_t end =
        std::min<std::size_t>(bytes.first + bytes.length, bank.base + rom::kBankSize);
    if (first < end)
      runs.push_back({first, end - first});
  }
  std::sort(runs.begin(), runs.end(),
            [](const FreeRun& x, const FreeRun& y) { return x.first < y.first; });
  std::vector<FreeRun> joined;
  for (const FreeRun& run : runs) {
    if (!joined.empty() && run.first <= joined.back().first + joined.back().length) {
      const std::size_t end =
          std::max(joined.back().first + joined.back().length, run.first + run.length);
      joined.back().length = end - joined.back().first;
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

// Places the bank's records into its runs; false when they do not fit.
bool place_records(std::vector<NewRecord*> records, const std::vector<FreeRun>& runs) {
  // Largest first makes a hopeless choice fail early, and the maze number settles equal sizes so
  // that the same input gives the same layout.
  std::sort(records.begin(), records.end(), [](const NewRecord* a, const NewRecord* b) {
    return a->bytes.size() != b->bytes.size() ? a->bytes.size() > b->bytes.size()
                                              : a->maze < b->maze;
  });
  if (total_size(records) > total_length(runs))
    return false;  // no search can help
  std::vector<std::size_t> sizes;
  for (const NewRecord* record : records)
    sizes.push_back(record->bytes.size());
  std::vector<std::size_t> room;
  for (const FreeRun& run : runs)
    room.push_back(run.length);
  auto chosen = choose_runs(sizes, room);
  if (!chosen)
    return false;
  // Within a run, in the order of the maze numbers.
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A run holds its records end to end, so their order inside it does not affect whether they
    // fit. With a run at 5000 and records of 300 and 250 bytes, the first gets 5000 and the second
    // 5300.
    std::vector<NewRecord*> in_run;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if ((*chosen)[i] == r)
        in_run.push_back(records[i]);
    }
    std::sort(in_run.begin(), in_run.end(),
              [](const NewRecord* a, const NewRecord* b) { return a->maze < b->maze; });
    std::size_t at = runs[r].first;
    for (NewRecord* record : in_run) {
      record->at = at;
      at += record->bytes.size();
    }
  }
  return true;
}

// The runs of freed bytes inside the bank.
std::vector<FreeRun> runs_in(const rom::Bank& bank, const std::vector<bool>& freed) {
  std::vector<FreeRun> runs;
  // Freed bytes of neighbouring records join into one run, which can then take a record longer
  // than either. The scan stops at the bank's end, so a run does not carry on into the next bank.
  for (std::size_t at = bank.base; at < bank.base + rom::kBankSize;) {
    if (!freed[at]) {
      ++at;
      continue;
    }
    std::size_t first = at;
    while (at < bank.base + rom::kBankSize && freed[at])
      ++at;
    runs.push_back({first, at - first});
  }
  return runs;
}

// One bank's packing: its replaced records placed, with as few re-encoded unchanged mazes
// (largest gain first) as it takes. Gives how many candidates it took, or nothing.
std::optional<std::size_t> fit_bank(const rom::Bank& bank, std::vector<NewRecord*> records,
                                    std::vector<bool> freed, std::vector<NewRecord>& candidates,
                                    const std::vector<Extent>& extents) {
  // Each round gives up one more candidate: its old bytes become free and its shorter copy joins
  // the records to place. A record going from 400 to 350 bytes adds 50 net, and its old place can
  // also join two free runs. freed and records are copies, so the caller's stay as they were,
  // while candidates is a reference because the places are written into it.
  for (std::size_t taken = 0;; ++taken) {
    if (taken > 0) {
      NewRecord& candidate = candidates[taken - 1];
      const Extent& e = extent(extents, candidate.maze);
      std::fill(freed.begin() + static_cast<std::ptrdiff_t>(e.first),
                freed.begin() + static_cast<std::ptrdiff_t>(e.end), true);
      records.push_back(&candidate);
    }
    if (place_records(records, runs_in(bank, freed)))
      return taken;
    if (taken == candidates.size())
      return std::nullopt;
  }
}

// "maze 20's record (garbled: where it ends is not known)".
std::string pinned_text(const PinnedRecord& pinned) {
  std::string why;
  switch (pinned.why) {
    case Pinned::kGarbled:
      why = "garbled: where it ends is not known";
      break;
    case Pinned::kShared:
      why = "shared with another maze's record";
      break;
    case Pinned::kInDirectory:
      why = "it overlaps the maze directory";
      break;
    case Pinned::kEntryRead:
      why = "another record reads its entry";
      break;
    case Pinned::kPastBank:
      why = "it runs past the bank";
      break;
  }
  return "maze " + std::to_string(pinned.maze) + "'s record (" + why + ")";
}

// ", and maze 20's record (...), between them, cannot move".
std::string pinned_list(const std::vector<PinnedRecord>& pinned) {
  std::string text;
  for (std::size_t i = 0; i < pinned.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == pinned.size() ? " and " : ", ") + pinned_text(pinned[i]);
  }
  return pinned.empty() ? "" : ", and " + text + ", between them, cannot move";
}

// "bank 0x2000 (mazes 34 to 48): the new records need 300 bytes and 120 are free, in 2 runs
// of at most 80 bytes": how the bank's bytes stand, before any re-encoding.
std::string no_room_text(const Shortfall& shortfall) {
  const std::size_t freed = shortfall.free - shortfall.reencoding_gain;
  std::string text = bank_name(shortfall.bank) + ": the new records need " +
                     std::to_string(shortfall.needed) + " bytes and " + std::to_string(freed) +
                     " are free";
  if (shortfall.needed <= freed) {
    text += ", in " + std::to_string(shortfall.runs) + " runs of at most " +
            std::to_string(shortfall.largest_run) + " bytes";
  }
  if (shortfall.needed <= shortfall.free)
    text += pinned_list(shortfall.pinned);
  for (int maze : shortfall.garbled) {
    text += " (maze " + std::to_string(maze) +
            " gives none: its record is garbled, so where it ends is not known)";
  }
  return text;
}

PackFailure refusal(PackProblem problem, int maze, std::string message) {
  PackFailure failure{problem, maze, std::move(message), {}, {}, false, 0, false, {}, 0};
  return failure;
}

std::string in_maze_pair_text(int maze, std::uint32_t entry) {
  std::size_t offset = *rom::maze_image_offset(entry);
  auto slot = rom::slot_at(entry);
  std::string where =
      slot ? "slot " + std::to_string(*slot) : "offset 0x" + rom::hex_digits(offset, 4);
  return "maze " + std::to_string(maze) + ": its directory entry " + rom::hex_digits(entry, 8) +
         " points into 5A/5B (" + where + ")";
}

// What each block adds to the refusal, naming no option: the facts, not the way out.
std::string blocked_text(MazePairBlock block) {
  switch (block) {
    case MazePairBlock::kNoMazeImages:
      return "; its 5A and 5B images are needed to replace it there";
    case MazePairBlock::kNoSlotStarts:
      return ", where no slot starts, so it cannot be replaced there";
    case MazePairBlock::kSlotsNotAllowed:
      return "";
    case MazePairBlock::kNewImagesLoseIt:
      return "; new 5A/5B images would not hold it";
  }
  return "";
}

// The slots no entry points into, in order, and whether any entry points into 5A/5B.
struct SlotRoom {
  std::vector<std::size_t> free;
  bool any_in_maze_pair = false;
};

SlotRoom slot_room(const rom::RomPair& program) {
  std::vector<bool> used(rom::kSlotCount);
  SlotRoom room;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    const std::uint32_t entry = entry_of(program, maze);
    if (auto slot = rom::slot_holding(entry))
      used[*slot] = true;
    room.any_in_maze_pair = room.any_in_maze_pair || rom::maze_image_offset(entry).has_value();
  }
  for (std::size_t k = 0; k < rom::kSlotCount; ++k) {
    if (!used[k])
      room.free.push_back(k);
  }
  return room;
}

// The checks that the contract of the header promises; a failure here is a fault of the packer.
struct Promise {
  std::vector<bool> program_may_change;
  std::vector<bool> maze_pair_may_change;
  std::vector<int> packed;                        // mazes that must read back as their level
  std::vector<const level::Level*> packed_level;  // at the same index
  std::vector<bool> reencoded;                    // by maze number
};

// Compares the result with the set it came from: bytes outside the permitted places must be equal,
// packed mazes must decode to their levels, and the remaining mazes must decode as before. A level
// passed in unchanged is not in promise.packed, so it is checked with the remaining ones.
void check_result(const rom::RomSet& before, const PackedSet& after, const Promise& promise) {
  for (std::size_t at = 0; at < before.program().size(); ++at) {
    if (before.program().byte(at) != after.program.byte(at) && !promise.program_may_change[at])
      throw std::logic_error("the packer changed pair byte " + std::to_string(at));
  }
  if (after.maze_pair) {
    for (std::size_t at = 0; at < after.maze_pair->size(); ++at) {
      // A set without 5A/5B is compared as if its image held rom::kPastEnd throughout, so stray
      // writes into a new pair are found too.
      std::uint8_t old = before.mazes() ? before.mazes()->byte(at) : rom::kPastEnd;
      if (old != after.maze_pair->byte(at) && !promise.maze_pair_may_change[at])
        throw std::logic_error("the packer changed 5A/5B byte " + std::to_string(at));
    }
  }
  // When no new 5A/5B was made, the old one is put beside the new program pair, as mazes there
  // must still be readable.
  rom::RomSet read(after.program, after.maze_pair ? after.maze_pair : before.mazes());
  std::vector<bool> packed(rom::kMazeCount + 1);
  for (std::size_t i = 0; i < promise.packed.size(); ++i) {
    int maze = promise.packed[i];
    packed[static_cast<std::size_t>(maze)] = true;
    rom::SetMaze got = read.maze(maze);
    if (!got.clean() || !same_level(got.decoded.level, *promise.packed_level[i]))
      throw std::logic_error("maze " + std::to_string(maze) + " does not read back");
  }
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    if (packed[static_cast<std::size_t>(maze)])
      continue;
    rom::SetMaze was = before.maze(maze);
    rom::SetMaze now = read.maze(maze);
    bool same = was.present == now.present && was.decoded.level == now.decoded.level;
    // A kept record may be garbled, so being clean cannot be asked of it; stopping at the same
    // cursor after the same number of bytes can. A re-encoded one reads fewer bytes than before
    // and must be clean instead.
    if (!promise.reencoded[static_cast<std::size_t>(maze)]) {
      same = same && was.decoded.result.cursor == now.decoded.result.cursor &&
             was.decoded.result.bytes_read == now.decoded.result.bytes_read;
    } else {
      same = same && now.clean();
    }
    if (!same)
      throw std::logic_error("kept maze " + std::to_string(maze) + " changed");
  }
}

// Where a changed replacement goes.
enum class Home { kBank, kOwnSlot };

// One pack_set, phase by phase: each phase refuses, or leaves what the later ones need.
class Packing {
 public:
  Packing(const rom::RomSet& set, std::span<const Replacement> replacements,
          const PackOptions& options)
      : set_(set),
        program_(set.program()),
        replacements_(replacements),
        options_(options),
        room_(slot_room(set.program())) {}

  PackResult run() {
    std::optional<PackFailure> failure = check_numbers();
    if (!failure) {
      find_unchanged();
      failure = find_homes();
    }
    if (!failure)
      failure = encode();
    if (!failure)
      failure = free_bytes();
    if (!failure)
      failure = fit_banks();
    if (!failure)
      failure = check_slots();
    if (failure)
      return *std::move(failure);
    write_result();
    check_result(set_, packed_, promise_);
    return std::move(packed_);
  }

 private:
  // A refusal with the slot remedy's values as the set stands.
  PackFailure refuse(PackProblem problem, int maze, std::string message) const {
    PackFailure failure = refusal(problem, maze, std::move(message));
    failure.slots_allowed = options_.into_slots;
    failure.maze_images_needed = !set_.mazes() && room_.any_in_maze_pair;
    failure.slots_free = failure.maze_images_needed ? 0 : room_.free.size();
    return failure;
  }

  PackFailure in_maze_pair(int maze, std::uint32_t entry, MazePairBlock block) const {
    PackFailure failure = refuse(PackProblem::kInMazePair, maze,
                                 in_maze_pair_text(maze, entry) + blocked_text(block));
    failure.blocked = block;
    return failure;
  }

  std::optional<PackFailure> check_numbers() const {
    std::vector<bool> seen(rom::kMazeCount + 1);
    for (const Replacement& r : replacements_) {
      if (!rom::bank_of(r.maze)) {
        return refuse(PackProblem::kMazeNumber, r.maze,
                      "maze " + std::to_string(r.maze) + " is not 1 to 117");
      }
      if (seen[static_cast<std::size_t>(r.maze)]) {
        return refuse(PackProblem::kRepeatedMaze, r.maze,
                      "maze " + std::to_string(r.maze) + " is given twice");
      }
      seen[static_cast<std::size_t>(r.maze)] = true;
    }
    return std::nullopt;
  }

  // A replacement that is what the set holds already changes nothing.
  void find_unchanged() {
    unchanged_.assign(replacements_.size(), false);
    changed_.assign(rom::kMazeCount + 1, false);
    named_.assign(rom::kMazeCount + 1, false);
    for (std::size_t i = 0; i < replacements_.size(); ++i) {
      const rom::SetMaze now = set_.maze(replacements_[i].maze);
      unchanged_[i] = now.present && same_level(now.decoded.level, replacements_[i].level);
      changed_[static_cast<std::size_t>(replacements_[i].maze)] = !unchanged_[i];
      named_[static_cast<std::size_t>(replacements_[i].maze)] = true;
    }
  }

  // A changed maze whose entry points into 5A/5B is replaced in its slot, or refused.
  std::optional<PackFailure> find_homes() {
    homes_.assign(replacements_.size(), Home::kBank);
    for (std::size_t i = 0; i < replacements_.size(); ++i) {
      const Replacement& r = replacements_[i];
      const std::uint32_t entry = entry_of(program_, r.maze);
      if (unchanged_[i] || !rom::maze_image_offset(entry))
        continue;
      std::optional<MazePairBlock> block;
      if (!set_.mazes())
        block = MazePairBlock::kNoMazeImages;
      else if (!rom::slot_at(entry))
        block = MazePairBlock::kNoSlotStarts;
      else if (!options_.into_slots)
        block = MazePairBlock::kSlotsNotAllowed;
      if (block)
        return in_maze_pair(r.maze, entry, *block);
      homes_[i] = Home::kOwnSlot;
    }
    // New 5A/5B images without the set's would lose the mazes the set has there.
    if (options_.into_slots && !set_.mazes()) {
      for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
        const std::uint32_t entry = entry_of(program_, maze);
        if (rom::maze_image_offset(entry))
          return in_maze_pair(maze, entry, MazePairBlock::kNewImagesLoseIt);
      }
    }
    return std::nullopt;
  }

  std::optional<PackFailure> encode() {
    records_.resize(replacements_.size());
    for (std::size_t i = 0; i < replacements_.size(); ++i) {
      const Replacement& r = replacements_[i];
      if (unchanged_[i])
        continue;
      EncodeResult encoded = encode_maze_stream(r.level.cells);
      if (!encoded) {
        return refuse(PackProblem::kNotATile, r.maze,
                      "maze " + std::to_string(r.maze) + ": " + encoded.error().message());
      }
      records_[i] = record_for(r.maze, r.level.header, kHeaderKept, encoded.value());
    }
    return std::nullopt;
  }

  // The bytes the replaced records give, less those a kept record covers, less the directory.
  std::optional<PackFailure> free_bytes() {
    extents_ = extents_of(program_);
    std::vector<bool> given(program_.size());
    std::vector<bool> kept(program_.size());
    std::fill(kept.begin(), kept.begin() + rom::kDirectoryEnd, true);
    garbled_.assign(rom::kBankTable.size(), {});
    for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
      const bool is_replaced = changed_[static_cast<std::size_t>(maze)];
      const Extent& e = extent(extents_, maze);
      // A maze in 5A/5B has no record in 10A/10B: what CHIP_DIG would read there for it is not
      // a maze (for slot 0 it is the directory itself), so it holds no byte.
      if (e.in_maze_pair)
        continue;
      if (is_replaced && !e.clean) {
        garbled_[bank_index(maze)].push_back(maze);
        continue;
      }
      std::vector<bool>& mark = is_replaced ? given : kept;
      std::fill(mark.begin() + static_cast<std::ptrdiff_t>(e.first),
                mark.begin() + static_cast<std::ptrdiff_t>(e.end), true);
      if (is_replaced)
        continue;
      // A kept record that reads a replaced maze's entry as its stream would change with it.
      for (const Replacement& r : replacements_) {
        if (!changed_[static_cast<std::size_t>(r.maze)])
          continue;
        const std::size_t entry = rom::directory_entry_offset(r.maze);
        if (e.overlaps(entry + 2, entry + 4)) {
          return refuse(PackProblem::kEntryInRecord, r.maze,
                        "maze " + std::to_string(r.maze) + ": its directory entry lies in the " +
                            "record of maze " + std::to_string(maze) +
                            ", which would change with it");
        }
      }
    }
    freed_.assign(program_.size(), false);
    for (std::size_t at = 0; at < freed_.size(); ++at)
      freed_[at] = given[at] && !kept[at];
    return std::nullopt;
  }

  // A maze can go to a slot only when no kept record reads the upper half of its entry.
  bool movable(int maze) const {
    const std::size_t entry = rom::directory_entry_offset(maze);
    for (int other = 1; other <= rom::kMazeCount; ++other) {
      if (!changed_[static_cast<std::size_t>(other)] &&
          extent(extents_, other).overlaps(entry, entry + 2))
        return false;
    }
    return true;
  }

  std::optional<PackFailure> fit_banks() {
    promise_ = Promise{freed_,
                       std::vector<bool>(2 * rom::kMazeChipSize),
                       {},
                       {},
                       std::vector<bool>(rom::kMazeCount + 1)};
    bank_candidates_.assign(rom::kBankTable.size(), {});
    bank_taken_.assign(rom::kBankTable.size(), 0);
    bank_moved_.assign(rom::kBankTable.size(), {});
    PackFailure no_room = refuse(PackProblem::kNoRoom, 0, {});
    for (std::size_t b = 0; b < rom::kBankTable.size(); ++b)
      fit_one_bank(b, no_room);
    if (!no_room.shortfalls.empty())
      return no_room;
    return std::nullopt;
  }

  // Bank b's replaced records in its freed bytes; then with re-encoding; then with the fewest
  // mazes moved to slots. A bank that still does not fit is added to the refusal.
  void fit_one_bank(std::size_t b, PackFailure& no_room) {
    const rom::Bank& bank = rom::kBankTable[b];
    std::vector<NewRecord*> in_bank;
    std::vector<int> bank_mazes;
    for (std::size_t i = 0; i < replacements_.size(); ++i) {
      if (records_[i] && homes_[i] == Home::kBank && holds(bank, records_[i]->maze)) {
        in_bank.push_back(&*records_[i]);
        bank_mazes.push_back(records_[i]->maze);
      }
    }
    if (in_bank.empty())
      return;
    std::sort(bank_mazes.begin(), bank_mazes.end());
    const std::vector<FreeRun> runs = runs_in(bank, freed_);
    BankSpace space{bank, total_length(runs), total_size(in_bank), {}, {}};

    std::vector<NewRecord>& candidates = bank_candidates_[b];
    std::optional<std::size_t> taken = fit_bank(bank, in_bank, freed_, candidates, extents_);
    if (!taken && options_.reencode) {
      gather_candidates(bank, candidates);
      taken = fit_bank(bank, in_bank, freed_, candidates, extents_);
    }
    if (!taken && options_.move)
      taken = fit_by_moving(b, in_bank, candidates);
    std::vector<NewRecord*> staying = in_bank;
    if (!taken && options_.into_slots)
      taken = fit_with_slots(bank, in_bank, staying, candidates);
    if (!taken) {
      no_room.shortfalls.push_back(shortfall(b, bank_mazes, space, runs, candidates));
      const std::string text = no_room_text(no_room.shortfalls.back());
      no_room.message += (no_room.message.empty() ? "" : "; ") + text;
      return;
    }
    keep_bank(b, std::move(space), staying, *taken);
  }

  // The unchanged mazes of bank b that may move whole, less the first `taken` candidates for
  // re-encoding: none that a replacement names, even as it is, whose record and entry stay.
  std::vector<int> movers(std::size_t b, const std::vector<NewRecord>& candidates,
                          std::size_t taken) const {
    std::vector<int> mazes;
    const rom::Bank& bank = rom::kBankTable[b];
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      const auto reencoded = candidates.begin() + static_cast<std::ptrdiff_t>(taken);
      if (named_[static_cast<std::size_t>(maze)] || extent(extents_, maze).in_maze_pair ||
          pinned_record(extents_, maze) ||
          std::any_of(candidates.begin(), reencoded,
                      [&](const NewRecord& c) { return c.maze == maze; }))
        continue;
      mazes.push_back(maze);
    }
    return mazes;
  }

  FreeRun bytes_of(int maze) const {
    const Extent& e = extent(extents_, maze);
    return {e.first, e.size()};
  }

  // Bank b's records with unchanged records moved: the fewest re-encoded that let moving make
  // room, then the fewest bytes moved. Gives how many candidates it took, or nothing.
  std::optional<std::size_t> fit_by_moving(std::size_t b, const std::vector<NewRecord*>& in_bank,
                                           std::vector<NewRecord>& candidates) {
    const rom::Bank& bank = rom::kBankTable[b];
    const std::vector<FreeRun> runs = runs_in(bank, freed_);
    for (std::size_t taken = 0; taken <= candidates.size(); ++taken) {
      std::vector<std::size_t> sizes;
      std::vector<FreeRun> joining;
      for (const NewRecord* record : in_bank)
        sizes.push_back(record->bytes.size());
      for (std::size_t k = 0; k < taken; ++k) {
        sizes.push_back(candidates[k].bytes.size());
        joining.push_back(bytes_of(candidates[k].maze));
      }
      const std::vector<FreeRun> room = joined_runs(runs, bank, joining);
      const std::vector<int> mazes = movers(b, candidates, taken);
      auto moved = fewest_moved(bank, room, sizes, mazes);
      if (!moved)
        continue;
      place_moved(b, in_bank, candidates, taken, *moved);
      return taken;
    }
    return std::nullopt;
  }

  // The movers worth trying: a record alone between bytes that stay would only trade its place
  // for a run of its own size, so only those in a stretch of free bytes and movable records
  // that holds free bytes or another mover are.
  std::vector<int> useful_movers(const std::vector<FreeRun>& room,
                                 const std::vector<int>& mazes) const {
    struct Piece {
      FreeRun bytes;
      int maze;  // 0 for free bytes
    };
    std::vector<Piece> pieces;
    for (const FreeRun& run : room)
      pieces.push_back({run, 0});
    for (int maze : mazes)
      pieces.push_back({bytes_of(maze), maze});
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& x, const Piece& y) { return x.bytes.first < y.bytes.first; });
    std::vector<int> useful;
    for (std::size_t i = 0; i < pieces.size();) {
      std::size_t j = i + 1, end = pieces[i].bytes.first + pieces[i].bytes.length;
      while (j < pieces.size() && pieces[j].bytes.first <= end) {
        end = std::max(end, pieces[j].bytes.first + pieces[j].bytes.length);
        ++j;
      }
      if (j - i > 1) {
        for (std::size_t k = i; k < j; ++k) {
          if (pieces[k].maze != 0)
            useful.push_back(pieces[k].maze);
        }
      }
      i = j;
    }
    std::sort(useful.begin(), useful.end());
    return useful;
  }

  // The set of movers of fewest bytes (then fewest records) whose moving fits the records of
  // `sizes` and the movers themselves; nothing when even moving them all does not.
  std::optional<std::vector<int>> fewest_moved(const rom::Bank& bank,
                                               const std::vector<FreeRun>& room,
                                               const std::vector<std::size_t>& sizes,
                                               const std::vector<int>& mazes) const {
    const std::vector<int> useful = useful_movers(room, mazes);
    auto fits = [&](std::uint32_t mask) {
      std::vector<std::size_t> all = sizes;
      std::vector<FreeRun> joining;
      for (std::size_t i = 0; i < useful.size(); ++i) {
        if (mask >> i & 1u) {
          joining.push_back(bytes_of(useful[i]));
          all.push_back(joining.back().length);
        }
      }
      return sizes_fit(std::move(all), joined_runs(room, bank, joining));
    };
    const std::uint32_t every = (std::uint32_t{1} << useful.size()) - 1;
    if (useful.empty() || !fits(every))
      return std::nullopt;
    // By subset: its bytes and its records, each from the subset less its lowest mover.
    std::vector<std::size_t> moved_bytes(std::size_t{every} + 1), count(std::size_t{every} + 1);
    std::vector<std::uint32_t> masks;
    for (std::uint32_t mask = 1; mask <= every; ++mask) {
      std::size_t low = 0;
      while (!(mask >> low & 1u))
        ++low;
      const std::uint32_t rest = mask & (mask - 1);
      moved_bytes[mask] = moved_bytes[rest] + bytes_of(useful[low]).length;
      count[mask] = count[rest] + 1;
      masks.push_back(mask);
    }
    std::sort(masks.begin(), masks.end(), [&](std::uint32_t x, std::uint32_t y) {
      if (moved_bytes[x] != moved_bytes[y])
        return moved_bytes[x] < moved_bytes[y];
      return count[x] != count[y] ? count[x] < count[y] : x < y;
    });
    for (std::uint32_t mask : masks) {
      if (!fits(mask))
        continue;
      std::vector<int> chosen;
      for (std::size_t i = 0; i < useful.size(); ++i) {
        if (mask >> i & 1u)
          chosen.push_back(useful[i]);
      }
      return chosen;
    }
    return std::nullopt;  // not reached: every mask fits
  }

  // Places bank b's records, the first `taken` candidates and the moved records, whose bytes
  // are copied as they are.
  void place_moved(std::size_t b, std::vector<NewRecord*> records,
                   std::vector<NewRecord>& candidates, std::size_t taken,
                   const std::vector<int>& moved) {
    const rom::Bank& bank = rom::kBankTable[b];
    std::vector<bool> freed = freed_;
    auto free_bytes_of = [&](int maze) {
      const Extent& e = extent(extents_, maze);
      std::fill(freed.begin() + static_cast<std::ptrdiff_t>(e.first),
                freed.begin() + static_cast<std::ptrdiff_t>(e.end), true);
    };
    for (std::size_t k = 0; k < taken; ++k) {
      free_bytes_of(candidates[k].maze);
      records.push_back(&candidates[k]);
    }
    std::vector<NewRecord>& kept = bank_moved_[b];
    for (int maze : moved) {
      const Extent& e = extent(extents_, maze);
      NewRecord record{maze, {}, e.size() - rom::kRecordStreamOffset};
      for (std::size_t at = e.first; at < e.end; ++at)
        record.bytes.push_back(program_.byte(at));
      kept.push_back(std::move(record));
      free_bytes_of(maze);
    }
    for (NewRecord& record : kept)
      records.push_back(&record);
    if (!place_records(records, runs_in(bank, freed)))
      throw std::logic_error("the moves found do not place");
  }

  // The bank's unchanged mazes that re-encoding shortens, largest gain first.
  void gather_candidates(const rom::Bank& bank, std::vector<NewRecord>& candidates) const {
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      if (changed_[static_cast<std::size_t>(maze)])
        continue;
      if (auto candidate = reencoding_of(program_, extents_, maze))
        candidates.push_back(std::move(*candidate));
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const NewRecord& x, const NewRecord& y) {
                       return extent(extents_, x.maze).size() - x.bytes.size() >
                              extent(extents_, y.maze).size() - y.bytes.size();
                     });
  }

  // The fewest mazes to slots: the largest records first. Leaves in `staying` the records that
  // stay in the bank.
  std::optional<std::size_t> fit_with_slots(const rom::Bank& bank,
                                            const std::vector<NewRecord*>& in_bank,
                                            std::vector<NewRecord*>& staying,
                                            std::vector<NewRecord>& candidates) {
    std::vector<NewRecord*> by_size;
    for (NewRecord* record : in_bank) {
      if (movable(record->maze))
        by_size.push_back(record);
    }
    std::stable_sort(by_size.begin(), by_size.end(), [](const NewRecord* x, const NewRecord* y) {
      return x->bytes.size() > y->bytes.size();
    });
    for (std::size_t moved = 1; moved <= by_size.size(); ++moved) {
      const auto moved_end = by_size.begin() + static_cast<std::ptrdiff_t>(moved);
      staying.clear();
      for (NewRecord* record : in_bank) {
        if (std::find(by_size.begin(), moved_end, record) == moved_end)
          staying.push_back(record);
      }
      if (auto taken = fit_bank(bank, staying, freed_, candidates, extents_)) {
        for (std::size_t k = 0; k < moved; ++k)
          to_slots_.push_back(by_size[k]->maze);
        return taken;
      }
    }
    return std::nullopt;
  }

  Shortfall shortfall(std::size_t b, const std::vector<int>& bank_mazes, const BankSpace& space,
                      const std::vector<FreeRun>& runs,
                      const std::vector<NewRecord>& candidates) const {
    std::size_t gain = 0;
    std::vector<int> reencodable;
    for (const NewRecord& candidate : candidates) {
      gain += extent(extents_, candidate.maze).size() - candidate.bytes.size();
      reencodable.push_back(candidate.maze);
    }
    std::sort(reencodable.begin(), reencodable.end());
    Shortfall shortfall;
    shortfall.bank = space.bank;
    shortfall.mazes = bank_mazes;
    shortfall.needed = space.used;
    shortfall.free = space.freed + gain;
    shortfall.runs = runs.size();
    for (const FreeRun& run : runs)
      shortfall.largest_run = std::max(shortfall.largest_run, run.length);
    shortfall.garbled = garbled_[b];
    shortfall.reencoding_allowed = options_.reencode;
    shortfall.reencodable = std::move(reencodable);
    shortfall.reencoding_gain = gain;
    shortfall.moving_allowed = options_.move;
    if (options_.move)
      shortfall.pinned = pinned_between(b, runs, candidates);
    return shortfall;
  }

  // The unchanged records of bank b that cannot move and lie between its free bytes, with
  // every candidate re-encoded: what keeps those bytes apart.
  std::vector<PinnedRecord> pinned_between(std::size_t b, const std::vector<FreeRun>& runs,
                                           const std::vector<NewRecord>& candidates) const {
    std::vector<FreeRun> joining;
    for (const NewRecord& candidate : candidates)
      joining.push_back(bytes_of(candidate.maze));
    for (int maze : movers(b, candidates, candidates.size()))
      joining.push_back(bytes_of(maze));
    const rom::Bank& bank = rom::kBankTable[b];
    const std::vector<FreeRun> room = joined_runs(runs, bank, joining);
    std::vector<PinnedRecord> pinned;
    if (room.size() < 2)
      return pinned;
    const std::size_t from = room.front().first, to = room.back().first + room.back().length;
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      const Extent& e = extent(extents_, maze);
      if (changed_[static_cast<std::size_t>(maze)] || e.in_maze_pair || !e.overlaps(from, to))
        continue;
      if (auto why = pinned_record(extents_, maze))
        pinned.push_back({maze, *why});
    }
    return pinned;
  }

  // What bank b ends up with: the records staying, and the candidates taken.
  void keep_bank(std::size_t b, BankSpace space, const std::vector<NewRecord*>& staying,
                 std::size_t taken) {
    space.used = total_size(staying);
    for (std::size_t k = 0; k < taken; ++k) {
      const NewRecord& candidate = bank_candidates_[b][k];
      const Extent& e = extent(extents_, candidate.maze);
      space.freed += e.size();
      space.used += candidate.bytes.size();
      space.reencoded.push_back({candidate.maze, e.size(), candidate.bytes.size(), candidate.at});
      std::fill(promise_.program_may_change.begin() + static_cast<std::ptrdiff_t>(e.first),
                promise_.program_may_change.begin() + static_cast<std::ptrdiff_t>(e.end), true);
    }
    for (const NewRecord& record : bank_moved_[b]) {
      const Extent& e = extent(extents_, record.maze);
      std::fill(promise_.program_may_change.begin() + static_cast<std::ptrdiff_t>(e.first),
                promise_.program_may_change.begin() + static_cast<std::ptrdiff_t>(e.end), true);
      if (record.at != e.first)
        space.moved.push_back({record.maze, e.first, record.at, e.size()});
    }
    std::sort(space.moved.begin(), space.moved.end(),
              [](const MovedMaze& x, const MovedMaze& y) { return x.maze < y.maze; });
    // fit_bank leaves the places of its last, successful try in the records.
    bank_taken_[b] = taken;
    std::sort(space.reencoded.begin(), space.reencoded.end(),
              [](const ReencodedMaze& x, const ReencodedMaze& y) { return x.maze < y.maze; });
    packed_.banks.push_back(std::move(space));
  }

  std::optional<PackFailure> check_slots() const {
    if (to_slots_.size() <= room_.free.size())
      return std::nullopt;
    std::vector<int> mazes = to_slots_;
    std::sort(mazes.begin(), mazes.end());
    PackFailure failure =
        refuse(PackProblem::kNoSlot, 0,
               std::to_string(mazes.size()) + " mazes (" + maze_list(mazes) +
                   ") do not fit their banks and need a 5A/5B slot, and " +
                   std::to_string(room_.free.size()) + " of the 16 slots are free");
    failure.slots_needed = mazes.size();
    failure.slots_free = room_.free.size();
    failure.need_slots = std::move(mazes);
    return failure;
  }

  PackedMaze put_in_slot(const Replacement& r, std::size_t slot) {
    level::LevelFile bytes = level::serialize_level(r.level);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      packed_.maze_pair->set_byte(rom::kSlotSize * slot + i, bytes[i]);
      promise_.maze_pair_may_change[rom::kSlotSize * slot + i] = true;
    }
    const std::uint32_t entry = rom::slot_address(slot);
    const std::size_t entry_at = rom::directory_entry_offset(r.maze);
    packed_.program.set_long_word(entry_at, entry);
    std::fill_n(promise_.program_may_change.begin() + static_cast<std::ptrdiff_t>(entry_at), 4,
                true);
    return PackedMaze{r.maze, rom::kSlotSize * slot, level::kCellCount, entry, false, slot};
  }

  std::uint32_t put_in_bank(const NewRecord& record) {
    for (std::size_t i = 0; i < record.bytes.size(); ++i)
      packed_.program.set_byte(record.at + i, record.bytes[i]);
    const rom::Bank bank = *rom::bank_of(record.maze);
    const std::size_t entry_at = rom::directory_entry_offset(record.maze);
    const std::uint32_t entry =
        rom::entry_with_offset(program_.long_word(entry_at), record.at - bank.base);
    packed_.program.set_long_word(entry_at, entry);
    promise_.program_may_change[entry_at + 2] = promise_.program_may_change[entry_at + 3] = true;
    return entry;
  }

  // The new images: each replacement in its slot (its own, or the free ones in order) or its
  // bank, then the re-encoded records.
  void write_result() {
    packed_.program = program_;
    if (options_.into_slots)
      packed_.maze_pair = set_.mazes() ? *set_.mazes() : rom::RomPair(rom::kMazeChipSize);
    std::sort(to_slots_.begin(), to_slots_.end());
    for (std::size_t i = 0; i < replacements_.size(); ++i) {
      const Replacement& r = replacements_[i];
      if (unchanged_[i]) {
        const rom::SetMaze now = set_.maze(r.maze);
        packed_.mazes.push_back({r.maze, now.place.offset, now.decoded.result.bytes_read, now.entry,
                                 true, now.place.slot()});
        continue;
      }
      promise_.packed.push_back(r.maze);
      promise_.packed_level.push_back(&r.level);
      auto moved = std::find(to_slots_.begin(), to_slots_.end(), r.maze);
      if (homes_[i] == Home::kOwnSlot) {
        packed_.mazes.push_back(put_in_slot(r, *rom::slot_at(entry_of(program_, r.maze))));
      } else if (moved != to_slots_.end()) {
        packed_.mazes.push_back(
            put_in_slot(r, room_.free[static_cast<std::size_t>(moved - to_slots_.begin())]));
      } else {
        const NewRecord& record = *records_[i];
        packed_.mazes.push_back(
            {r.maze, record.at, record.stream_bytes, put_in_bank(record), false, std::nullopt});
      }
    }
    for (std::size_t b = 0; b < rom::kBankTable.size(); ++b) {
      for (std::size_t k = 0; k < bank_taken_[b]; ++k) {
        put_in_bank(bank_candidates_[b][k]);
        promise_.reencoded[static_cast<std::size_t>(bank_candidates_[b][k].maze)] = true;
      }
      for (const NewRecord& record : bank_moved_[b])
        put_in_bank(record);
    }
    for (BankSpace& space : packed_.banks) {
      for (ReencodedMaze& maze : space.reencoded) {
        for (const NewRecord& candidate : bank_candidates_[bank_index(maze.maze)]) {
          if (candidate.maze == maze.maze)
            maze.record = candidate.at;
        }
      }
    }
  }

  const rom::RomSet& set_;
  const rom::RomPair& program_;
  std::span<const Replacement> replacements_;
  const PackOptions& options_;
  const SlotRoom room_;
  std::vector<bool> unchanged_;                    // by replacement
  std::vector<bool> changed_;                      // by maze number
  std::vector<bool> named_;                        // by maze number: any replacement names it
  std::vector<Home> homes_;                        // by replacement
  std::vector<std::optional<NewRecord>> records_;  // by replacement, for the changed ones
  std::vector<Extent> extents_;
  std::vector<bool> freed_;                // by pair offset
  std::vector<std::vector<int>> garbled_;  // by bank: replaced mazes whose record gives none
  std::vector<std::vector<NewRecord>> bank_candidates_;
  std::vector<std::size_t> bank_taken_;
  std::vector<std::vector<NewRecord>> bank_moved_;  // by bank: unchanged records moved whole
  std::vector<int> to_slots_;                       // mazes moved out of their banks
  Promise promise_;
  PackedSet packed_;
};

}  // namespace

bool PackedSet::changed() const {
  return std::any_of(mazes.begin(), mazes.end(), [](const PackedMaze& m) { return !m.unchanged; });
}

PackResult pack_set(const rom::RomSet& set, std::span<const Replacement> replacements,
                    const PackOptions& options) {
  return Packing(set, replacements, options).run();
}

PackResult pack_mazes(const rom::RomPair& program, std::span<const Replacement> replacements) {
  if (program.size() != 2 * rom::kProgramChipSize)
    throw std::invalid_argument("a 10A/10B pair image has 32768 bytes");
  return pack_set(rom::RomSet(program), replacements, PackOptions{false, false, false});
}

ChipsResult pack_chips(const rom::RomSet& set, std::span<const Replacement> replacements,
                       const PackOptions& options) {
  PackResult result = pack_set(set, replacements, options);
  if (!result)
    return std::move(result).error();
  PackedChips chips{std::move(result).value(), {}, {}, {}};
  rom::write_rom_pair(chips.packed.program, chips.a10, chips.b10);
  if (chips.packed.maze_pair) {
    // As CHIP_MAKE writes them: each chip file holds its half of the image twice.
    std::array<rom::Bytes, 2> maze_chips;
    // Each call adds 16384 bytes to each chip, so the two together make 32768.
    rom::write_rom_pair(*chips.packed.maze_pair, maze_chips[0], maze_chips[1]);
    rom::write_rom_pair(*chips.packed.maze_pair, maze_chips[0], maze_chips[1]);
    chips.maze_chips = std::move(maze_chips);
  }
  return chips;
}

ChipsResult pack(const rom::RomSet& set, std::span<const Replacement> replacements, SlotUse slots) {
  if (slots == SlotUse::kAllowed)
    return pack_chips(set, replacements, {true, true});
  const bool in_maze_pair =
      std::any_of(replacements.begin(), replacements.end(), [&](const Replacement& r) {
        return rom::bank_of(r.maze) &&
               rom::maze_image_offset(entry_of(set.program(), r.maze)).has_value();
      });
  if (slots == SlotUse::kWhenNeeded && in_maze_pair)
    return pack_chips(set, replacements, {true, true});
  ChipsResult without = pack_chips(set, replacements, {true, false});
  if (without || slots == SlotUse::kNever)
    return without;
  // A maze in 5A/5B took slots above: here only a bank without room does.
  if (without.error().problem != PackProblem::kNoRoom)
    return without;
  ChipsResult with = pack_chips(set, replacements, {true, true});
  return with ? std::move(with) : std::move(without);
}

std::vector<std::string> advice_lines(const PackFailure& failure) {
  std::vector<std::string> lines;
  if (failure.problem == PackProblem::kNoSlot) {
    lines.push_back(
        "Make some of these mazes simpler, so that they fit their banks, or free slots by "
        "packing into a 5A/5B with fewer mazes");
  }
  if (failure.problem != PackProblem::kNoRoom)
    return lines;
  for (const Shortfall& shortfall : failure.shortfalls) {
    const bool one = shortfall.mazes.size() == 1;
    std::string line = std::string(one ? "Maze " : "Mazes ") + maze_list(shortfall.mazes) + " of " +
                       bank_name(shortfall.bank) + (one ? " needs " : " need ") +
                       std::to_string(shortfall.needed) +
                       (one ? " bytes and has " : " bytes and have ") +
                       std::to_string(shortfall.free);
    if (shortfall.reencoding_allowed) {
      line += " (re-encoding the bank's unchanged mazes frees " +
              std::to_string(shortfall.reencoding_gain) + ")";
    }
    line += ": " + std::to_string(shortfall.over()) + " bytes over";
    if (shortfall.over() == 0) {
      line += ", but the free bytes lie in runs too short for the records";
      line += pinned_list(shortfall.pinned);
    }
    line += ". Make " + std::string(one ? "it" : "one of them") +
            " simpler (long straight walls and runs of one tile take the fewest bytes)";
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> moved_lines(const PackedSet& packed) {
  std::vector<std::string> lines;
  for (const BankSpace& space : packed.banks) {
    for (const MovedMaze& maze : space.moved) {
      lines.push_back("maze " + std::to_string(maze.maze) + ": moved 0x" +
                      rom::hex_digits(maze.from, 4) + " -> 0x" + rom::hex_digits(maze.to, 4) +
                      ", unchanged");
    }
  }
  return lines;
}

std::vector<std::string> report_lines(const PackedSet& packed) {
  std::vector<std::string> lines;
  for (const PackedMaze& maze : packed.mazes) {
    if (maze.slot) {
      lines.push_back("maze " + std::to_string(maze.maze) + ": in 5A/5B slot " +
                      std::to_string(*maze.slot) + ", entry " + rom::hex_digits(maze.entry, 8));
    } else if (!maze.unchanged) {
      lines.push_back("maze " + std::to_string(maze.maze) + ": " +
                      std::to_string(maze.stream_bytes) + " stream bytes, its record at 0x" +
                      rom::hex_digits(maze.record, 4));
    }
  }
  for (const std::string& line : moved_lines(packed))
    lines.push_back(line);
  for (const BankSpace& space : packed.banks) {
    std::string line = bank_name(space.bank) + ": " + std::to_string(space.used) + " bytes used, " +
                       std::to_string(space.free()) + " free";
    for (const ReencodedMaze& maze : space.reencoded) {
      line += "; maze " + std::to_string(maze.maze) + " re-encoded, freeing " +
              std::to_string(maze.gain()) + " bytes";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

BudgetPlanner::BudgetPlanner(rom::RomSet set) : set_(std::move(set)) {
  const rom::RomPair& program = set_.program();
  std::vector<Extent> extents = extents_of(program);
  std::vector<bool> slot_used(rom::kSlotCount);
  bool any_in_maze_pair = false;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    const Extent& e = extent(extents, maze);
    extents_.push_back({e.first, e.end, e.clean, e.in_maze_pair});
    auto again = reencoding_of(program, extents, maze);
    gains_.push_back(again ? e.size() - again->bytes.size() : 0);
    movable_.push_back(!e.in_maze_pair && !pinned_record(extents, maze));
    rom::SetMaze now = set_.maze(maze);
    current_.push_back(now.present ? std::optional(now.decoded.level) : std::nullopt);
    if (auto slot = rom::slot_holding(now.entry))
      slot_used[*slot] = true;
    any_in_maze_pair = any_in_maze_pair || e.in_maze_pair;
  }
  // Without the set's 5A/5B, new ones would lose the mazes it has there: pack_set refuses.
  if (set_.mazes() || !any_in_maze_pair)
    free_slots_ = static_cast<std::size_t>(std::count(slot_used.begin(), slot_used.end(), false));
}

rom::Result<MazeBudget, PackFailure> BudgetPlanner::budget(
    int maze, const level::Level& level, std::span<const Replacement> others) const {
  auto bank = rom::bank_of(maze);
  if (!bank)
    return refusal(PackProblem::kMazeNumber, maze,
                   "maze " + std::to_string(maze) + " is not 1 to 117");
  auto index = [](int n) { return static_cast<std::size_t>(n - 1); };
  auto is_current = [&](int n, const level::Level& l) {
    return current_[index(n)] && same_level(*current_[index(n)], l);
  };
  MazeBudget budget;
  budget.maze = maze;
  budget.slot_free = free_slots_ > 0;
  const BudgetExtent& own = extents_[index(maze)];
  if (is_current(maze, level)) {
    budget.unchanged = true;
    budget.needs = budget.offers = own.end - own.first;
    return budget;
  }
  EncodeResult encoded = encode_maze_stream(level.cells);
  if (!encoded) {
    return refusal(PackProblem::kNotATile, maze,
                   "maze " + std::to_string(maze) + ": " + encoded.error().message());
  }
  budget.needs = level::kHeaderSize + encoded.value().stream.size();
  if (own.in_maze_pair) {
    budget.in_slot =
        set_.mazes() && rom::slot_at(set_.program().long_word(rom::directory_entry_offset(maze)));
    budget.needs_maze_images = !set_.mazes();
    return budget;
  }

  // The replaced mazes: this one and the others that change theirs. Those of its bank need room.
  std::vector<bool> replaced(rom::kMazeCount + 1), named(rom::kMazeCount + 1);
  replaced[static_cast<std::size_t>(maze)] = named[static_cast<std::size_t>(maze)] = true;
  std::vector<std::size_t> sizes;  // the records to place, but this maze's
  for (const Replacement& other : others) {
    if (other.maze == maze || !rom::bank_of(other.maze))
      continue;
    named[static_cast<std::size_t>(other.maze)] = true;
    if (is_current(other.maze, other.level) || extents_[index(other.maze)].in_maze_pair)
      continue;
    EncodeResult theirs = encode_maze_stream(other.level.cells);
    if (!theirs)
      continue;
    replaced[static_cast<std::size_t>(other.maze)] = true;
    if (holds(*bank, other.maze))
      sizes.push_back(level::kHeaderSize + theirs.value().stream.size());
  }
  budget.offers = bank_offers(*bank, replaced, named, std::move(sizes));
  return budget;
}

// The largest record that bank's packing would fit beside the records of `sizes`: the bytes the
// replaced records give, with every record re-encoded that gains and every other that may move
// moved, as pack_set tries them last.
std::size_t BudgetPlanner::bank_offers(const rom::Bank& bank, const std::vector<bool>& replaced,
                                       const std::vector<bool>& named,
                                       std::vector<std::size_t> sizes) const {
  // Per byte of the bank: given by a replaced clean record, kept by any other record.
  std::array<std::uint8_t, rom::kBankSize> marks{};  // bit 0 given, bit 1 kept
  auto mark = [&](const BudgetExtent& e, std::uint8_t bit) {
    std::size_t from = std::max<std::size_t>(e.first, bank.base);
    std::size_t to = std::min<std::size_t>(e.end, bank.base + rom::kBankSize);
    for (std::size_t at = from; at < to; ++at)
      marks[at - bank.base] |= bit;
  };
  if (bank.base < rom::kDirectoryEnd)
    mark({0, rom::kDirectoryEnd, true, false}, 2);
  std::vector<FreeRun> joining;
  for (int n = 1; n <= rom::kMazeCount; ++n) {
    const BudgetExtent& e = extents_[static_cast<std::size_t>(n - 1)];
    if (e.in_maze_pair)
      continue;
    const bool is_replaced = replaced[static_cast<std::size_t>(n)];
    if (is_replaced && !e.clean)
      continue;
    mark(e, is_replaced ? 1 : 2);
    if (is_replaced || !holds(bank, n))
      continue;
    const std::size_t gain = gains_[static_cast<std::size_t>(n - 1)];
    if (gain > 0 ||
        (movable_[static_cast<std::size_t>(n - 1)] && !named[static_cast<std::size_t>(n)])) {
      joining.push_back({e.first, e.end - e.first});
      sizes.push_back(e.end - e.first - gain);
    }
  }
  std::vector<FreeRun> runs;
  for (std::size_t at = 0; at < rom::kBankSize;) {
    std::size_t first = at;
    while (at < rom::kBankSize && marks[at] == 1)
      ++at;
    if (at > first)
      runs.push_back({bank.base + first, at - first});
    else
      ++at;
  }
  const std::vector<FreeRun> room = joined_runs(std::move(runs), bank, joining);
  const std::size_t placed = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
  const std::size_t total = total_length(room);
  if (placed > total)
    return 0;
  auto fits = [&](std::size_t own) {
    std::vector<std::size_t> all = sizes;
    all.push_back(own);
    return sizes_fit(std::move(all), room);
  };
  // Whether a record fits only grows as it shrinks: the largest that does, by halves.
  std::size_t low = 0, high = total - placed;
  if (fits(high))
    return high;
  if (!fits(0))
    return 0;
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    (fits(mid) ? low : high) = mid;
  }
  return low;
}

// The cases without bank figures return first, so the sums are shown just for a changed maze in
// 10A/10B. A need of 290 and an offer of 311 read "needs 290 bytes, bank has 311: fits, 21 to
// spare".
std::string budget_text(const MazeBudget& budget) {
  std::string text = "Maze " + std::to_string(budget.maze) + ": ";
  if (budget.unchanged)
    return text + "unchanged";
  if (budget.in_slot)
    return text + "in its 5A/5B slot, which holds any level";
  if (budget.needs_maze_images)
    return text + "in 5A/5B, whose images are not open";
  text += "needs " + std::to_string(budget.needs) + " bytes, bank has " +
          std::to_string(budget.offers) + ": ";
  if (budget.fits_bank())
    return text + "fits, " + std::to_string(budget.offers - budget.needs) + " to spare";
  return text + std::to_string(budget.over()) + " over (" +
         (budget.slot_free ? "fits in a 5A/5B slot" : "no 5A/5B slot is free") + ")";
}

}  // namespace packer
