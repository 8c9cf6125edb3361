#include "maze_packer/rom_set_pack.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "maze_packer/maze_encoder.h"
#include "rom_common/maze_slots.h"

namespace packer {

namespace {

constexpr std::size_t kHeaderKept = level::kPatternTableOffset;  // header bytes 0 to 6

std::size_t bank_index(int maze) {
  std::size_t b = 0;
  while (maze > rom::kBankTable[b].last_maze)
    ++b;
  return b;
}

std::string bank_name(const rom::Bank& bank) {
  return "bank 0x" + rom::hex_digits(bank.base, 4) + " (mazes " + std::to_string(bank.first_maze) +
         " to " + std::to_string(bank.last_maze) + ")";
}

// A maze's record as CHIP_DIG reads it: where it starts and how many bytes decoding read.
struct Extent {
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last byte, within the pair image
  bool clean = false;
};

Extent extent_of(const rom::RomPair& pair, int maze) {
  std::size_t first = *rom::maze_record_offset(pair, maze);
  rom::DecodedRecord decoded = *rom::decode_maze(pair, maze);
  std::size_t end = first + rom::kRecordStreamOffset + decoded.result.bytes_read;
  return {first, std::min(end, pair.size()), decoded.result.clean()};
}

bool in_maze_pair(const rom::RomPair& pair, int maze) {
  return rom::maze_image_offset(pair.long_word(rom::directory_entry_offset(maze))).has_value();
}

struct FreeRun {
  std::size_t first;
  std::size_t length;
};

struct NewRecord {
  std::size_t given;  // index in the replacements
  int maze;
  rom::Bytes bytes;  // header, then stream
  std::size_t stream_bytes;
  std::size_t at = 0;  // pair offset, once placed
};

// Chooses a run for each record (records sorted largest first) so that each run holds the
// records put in it: first fit by backtracking, which is exact for the few records a bank
// holds. Gives the run of each record, or nothing when no choice fits.
std::optional<std::vector<std::size_t>> choose_runs(const std::vector<std::size_t>& sizes,
                                                    std::vector<std::size_t> room) {
  std::vector<std::size_t> chosen(sizes.size());
  constexpr long kBudget = 1'000'000;  // far above what 17 records and their runs need
  long steps = 0;
  auto place = [&](auto& self, std::size_t i) -> bool {
    if (i == sizes.size())
      return true;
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

// Places the bank's records into its runs; false when they do not fit.
bool place_records(std::vector<NewRecord*>& records, const std::vector<FreeRun>& runs) {
  std::sort(records.begin(), records.end(), [](const NewRecord* a, const NewRecord* b) {
    return a->bytes.size() != b->bytes.size() ? a->bytes.size() > b->bytes.size()
                                              : a->maze < b->maze;
  });
  std::vector<std::size_t> sizes;
  for (const NewRecord* record : records)
    sizes.push_back(record->bytes.size());
  std::vector<std::size_t> room;
  for (const FreeRun& run : runs)
    room.push_back(run.length);
  std::size_t needed = 0, free = 0;
  for (std::size_t size : sizes)
    needed += size;
  for (std::size_t length : room)
    free += length;
  if (needed > free)
    return false;  // no search can help
  auto chosen = choose_runs(sizes, room);
  if (!chosen)
    return false;
  // Within a run, in the order of the maze numbers.
  for (std::size_t r = 0; r < runs.size(); ++r) {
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

// The checks that the contract of the header promises; a failure here is a fault of the packer.
void check_result(const rom::RomPair& before, const rom::RomPair& after,
                  const std::vector<NewRecord>& records, std::span<const Replacement> replacements,
                  const std::vector<bool>& freed) {
  std::vector<bool> replaced(rom::kMazeCount + 1);
  std::vector<bool> may_change = freed;
  for (const Replacement& r : replacements) {
    replaced[static_cast<std::size_t>(r.maze)] = true;
    std::size_t entry = rom::directory_entry_offset(r.maze);
    may_change[entry + 2] = may_change[entry + 3] = true;
  }
  for (std::size_t at = 0; at < before.size(); ++at) {
    bool allowed = may_change[at];
    if (at % 4 == 2 && at >= rom::directory_entry_offset(1) && at < rom::kDirectoryEnd)
      allowed = allowed && (before.byte(at) & 0xF0) == (after.byte(at) & 0xF0);
    if (before.byte(at) != after.byte(at) && !allowed)
      throw std::logic_error("the packer changed pair byte " + std::to_string(at));
  }
  for (const NewRecord& record : records) {
    const level::Level& want = replacements[record.given].level;
    rom::DecodedRecord got = *rom::decode_maze(after, record.maze);
    bool same = got.result.clean() && got.result.bytes_read == record.stream_bytes &&
                got.level.cells == want.cells &&
                std::equal(want.header.bytes.begin(), want.header.bytes.begin() + kHeaderKept,
                           got.level.header.bytes.begin());
    if (!same)
      throw std::logic_error("maze " + std::to_string(record.maze) + " does not read back");
  }
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    if (replaced[static_cast<std::size_t>(maze)] || in_maze_pair(before, maze))
      continue;
    rom::DecodedRecord old_maze = *rom::decode_maze(before, maze);
    rom::DecodedRecord new_maze = *rom::decode_maze(after, maze);
    if (old_maze.level != new_maze.level || old_maze.result.cursor != new_maze.result.cursor ||
        old_maze.result.bytes_read != new_maze.result.bytes_read) {
      throw std::logic_error("kept maze " + std::to_string(maze) + " changed");
    }
  }
}

}  // namespace

PackResult pack_mazes(const rom::RomPair& program, std::span<const Replacement> replacements) {
  if (program.size() != 2 * rom::kProgramChipSize)
    throw std::invalid_argument("a 10A/10B pair image has 32768 bytes");
  std::vector<bool> replaced(rom::kMazeCount + 1);
  for (const Replacement& r : replacements) {
    if (!rom::bank_of(r.maze)) {
      return PackFailure{PackProblem::kMazeNumber, r.maze,
                         "maze " + std::to_string(r.maze) + " is not 1 to 117"};
    }
    if (replaced[static_cast<std::size_t>(r.maze)]) {
      return PackFailure{PackProblem::kRepeatedMaze, r.maze,
                         "maze " + std::to_string(r.maze) + " is given twice"};
    }
    replaced[static_cast<std::size_t>(r.maze)] = true;
  }
  for (const Replacement& r : replacements) {
    std::uint32_t entry = program.long_word(rom::directory_entry_offset(r.maze));
    if (auto offset = rom::maze_image_offset(entry)) {
      std::string where =
          *offset % rom::kSlotSize == 0 && *offset / rom::kSlotSize < rom::kSlotCount
              ? "slot " + std::to_string(*offset / rom::kSlotSize)
              : "offset 0x" + rom::hex_digits(*offset, 4);
      return PackFailure{PackProblem::kInMazePair, r.maze,
                         "maze " + std::to_string(r.maze) + ": its directory entry " +
                             rom::hex_digits(entry, 8) + " points into 5A/5B (" + where +
                             "), and the game would go on reading it there, since a packed "
                             "entry keeps its bits 12 to 31; pack into the 10A/10B that "
                             "CHIP_MAKE started from"};
    }
  }

  std::vector<NewRecord> records;
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const Replacement& r = replacements[i];
    EncodeResult encoded = encode_maze_stream(r.level.cells);
    if (!encoded) {
      return PackFailure{PackProblem::kNotATile, r.maze,
                         "maze " + std::to_string(r.maze) + ": " + encoded.error().message()};
    }
    NewRecord record{i, r.maze, {}, encoded.value().stream.size()};
    record.bytes.assign(r.level.header.bytes.begin(), r.level.header.bytes.begin() + kHeaderKept);
    record.bytes.insert(record.bytes.end(), encoded.value().patterns.begin(),
                        encoded.value().patterns.end());
    record.bytes.insert(record.bytes.end(), encoded.value().stream.begin(),
                        encoded.value().stream.end());
    records.push_back(std::move(record));
  }

  // The bytes the replaced records give, less those a kept record covers, less the directory.
  std::vector<bool> given(program.size());
  std::vector<bool> kept(program.size());
  std::fill(kept.begin(), kept.begin() + rom::kDirectoryEnd, true);
  std::vector<std::vector<int>> garbled(rom::kBankTable.size());
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    bool is_replaced = replaced[static_cast<std::size_t>(maze)];
    // A kept maze in 5A/5B has no record in 10A/10B: what CHIP_DIG would read there for it is
    // not a maze (for slot 0 it is the directory itself), so it holds no byte.
    if (!is_replaced && in_maze_pair(program, maze))
      continue;
    Extent extent = extent_of(program, maze);
    if (is_replaced && !extent.clean) {
      garbled[bank_index(maze)].push_back(maze);
      continue;
    }
    std::vector<bool>& mark = is_replaced ? given : kept;
    std::fill(mark.begin() + static_cast<std::ptrdiff_t>(extent.first),
              mark.begin() + static_cast<std::ptrdiff_t>(extent.end), true);
    if (is_replaced)
      continue;
    // A kept record that reads a replaced maze's entry as its stream would change with it.
    for (const Replacement& r : replacements) {
      std::size_t entry = rom::directory_entry_offset(r.maze);
      if (entry + 3 >= extent.first && entry + 2 < extent.end) {
        return PackFailure{PackProblem::kEntryInRecord, r.maze,
                           "maze " + std::to_string(r.maze) + ": its directory entry lies in the " +
                               "record of maze " + std::to_string(maze) +
                               ", which would change with it"};
      }
    }
  }
  std::vector<bool> freed(program.size());
  for (std::size_t at = 0; at < freed.size(); ++at)
    freed[at] = given[at] && !kept[at];

  PackedSet packed;
  std::string shortfalls;
  for (std::size_t b = 0; b < rom::kBankTable.size(); ++b) {
    const rom::Bank& bank = rom::kBankTable[b];
    std::vector<NewRecord*> in_bank;
    for (NewRecord& record : records) {
      if (record.maze >= bank.first_maze && record.maze <= bank.last_maze)
        in_bank.push_back(&record);
    }
    if (in_bank.empty())
      continue;
    std::vector<FreeRun> runs = runs_in(bank, freed);
    BankSpace space{bank, 0, 0};
    std::size_t largest = 0;
    for (const FreeRun& run : runs) {
      space.freed += run.length;
      largest = std::max(largest, run.length);
    }
    for (const NewRecord* record : in_bank)
      space.used += record->bytes.size();
    if (!place_records(in_bank, runs)) {
      shortfalls += (shortfalls.empty() ? "" : "; ") + bank_name(bank) + ": the new records need " +
                    std::to_string(space.used) + " bytes and " + std::to_string(space.freed) +
                    " are free";
      if (space.used <= space.freed) {
        shortfalls += ", in " + std::to_string(runs.size()) + " runs of at most " +
                      std::to_string(largest) + " bytes";
      }
      for (int maze : garbled[b]) {
        shortfalls += " (maze " + std::to_string(maze) +
                      " gives none: its record is garbled, so where it ends is not known)";
      }
    }
    packed.banks.push_back(space);
  }
  if (!shortfalls.empty())
    return PackFailure{PackProblem::kNoRoom, 0, shortfalls};

  packed.program = program;
  for (const NewRecord& record : records) {
    for (std::size_t i = 0; i < record.bytes.size(); ++i)
      packed.program.set_byte(record.at + i, record.bytes[i]);
    const rom::Bank bank = *rom::bank_of(record.maze);
    std::size_t entry_at = rom::directory_entry_offset(record.maze);
    std::uint32_t entry = (program.long_word(entry_at) & 0xFFFFF000u) |
                          static_cast<std::uint32_t>(record.at - bank.base);
    packed.program.set_long_word(entry_at, entry);
    packed.mazes.push_back({record.maze, record.at, record.stream_bytes, entry});
  }
  check_result(program, packed.program, records, replacements, freed);
  return packed;
}

}  // namespace packer
