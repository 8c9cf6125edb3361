#include "maze_packer/rom_set_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "maze_packer/maze_encoder.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"
#include "rom_common/rom_set.h"
#include "tests/support/sample_set.h"
#include "tools/sample_set.h"

namespace {

using packer::PackProblem;
using packer::Replacement;

// A maze's record as CHIP_DIG reads it: [first, end), and whether it decodes cleanly.
struct Extent {
  std::size_t first;
  std::size_t end;
  bool clean;
};

Extent extent_of(const rom::RomPair& pair, int maze) {
  std::size_t first = *rom::maze_record_offset(pair, maze);
  auto decoded = *rom::decode_maze(pair, maze);
  return {first, std::min<std::size_t>(pair.size(), first + 11 + decoded.result.bytes_read),
          decoded.result.clean()};
}

// Holds a packing to its promises: which bytes may change and which did, how every maze reads
// back through CHIP_DIG's reading and through the ROM set reader.
::testing::AssertionResult keeps_its_promises(const rom::RomPair& before,
                                              std::span<const Replacement> replacements,
                                              const packer::PackedSet& packed) {
  const rom::RomPair& after = packed.program;
  std::map<int, const Replacement*> replaced;
  for (const Replacement& r : replacements)
    replaced[r.maze] = &r;

  // Bytes a replaced, clean record covers and no kept record, outside the directory.
  std::vector<bool> given(before.size()), kept(before.size());
  std::fill(kept.begin(), kept.begin() + rom::kDirectoryEnd, true);
  auto in_maze_pair = [&](int maze) {
    return rom::maze_image_offset(before.long_word(rom::directory_entry_offset(maze))).has_value();
  };
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    Extent e = extent_of(before, maze);
    if ((replaced.count(maze) && !e.clean) || (!replaced.count(maze) && in_maze_pair(maze)))
      continue;
    for (std::size_t at = e.first; at < e.end; ++at)
      (replaced.count(maze) ? given : kept)[at] = true;
  }
  std::vector<bool> new_record(before.size());
  for (const packer::PackedMaze& m : packed.mazes) {
    for (std::size_t at = m.record; at < m.record + 11 + m.stream_bytes; ++at) {
      if (!given[at] || kept[at])
        return ::testing::AssertionFailure() << "maze " << m.maze << "'s record covers " << at;
      new_record[at] = true;
    }
  }
  for (std::size_t at = 0; at < before.size(); ++at) {
    if (before.byte(at) == after.byte(at) || new_record[at])
      continue;
    bool entry = at >= rom::directory_entry_offset(1) && at < rom::kDirectoryEnd;
    int maze = static_cast<int>((at - 8) / 4);
    std::size_t in_entry = (at - 8) % 4;
    bool low_bits = entry && replaced.count(maze) &&
                    (in_entry == 3 || (in_entry == 2 && (before.byte(at) ^ after.byte(at)) < 0x10));
    if (!low_bits)
      return ::testing::AssertionFailure() << "pair byte " << at << " changed";
  }

  rom::RomSet old_set(before);
  rom::RomSet new_set(after);
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    auto got = *rom::decode_maze(after, maze);
    rom::SetMaze read = new_set.maze(maze);
    if (!replaced.count(maze)) {
      auto was = *rom::decode_maze(before, maze);
      rom::SetMaze read_before = old_set.maze(maze);
      if (in_maze_pair(maze)) {  // the ROM set reader's view only: CHIP_DIG's is no maze
        if (read.present || read.place.offset != read_before.place.offset)
          return ::testing::AssertionFailure() << "kept maze " << maze << " left 5A/5B";
        continue;
      }
      if (got.level != was.level || got.result.cursor != was.result.cursor ||
          got.result.bytes_read != was.result.bytes_read || read.present != read_before.present ||
          read.decoded.level != read_before.decoded.level) {
        return ::testing::AssertionFailure() << "kept maze " << maze << " reads otherwise";
      }
      continue;
    }
    const level::Level& want = replaced[maze]->level;
    for (const level::Level* level : {&got.level, &read.decoded.level}) {
      if (!got.result.clean() || level->cells != want.cells ||
          !std::equal(want.header.bytes.begin(), want.header.bytes.begin() + 7,
                      level->header.bytes.begin())) {
        return ::testing::AssertionFailure() << "maze " << maze << " does not read back";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class SamplePack : public ::testing::Test {
 protected:
  SamplePack() : set_(&test_support::sample_set()) {}

  const level::Level& level_of(int maze) const {
    return set_->levels[static_cast<std::size_t>(maze - 1)];
  }
  std::size_t record_size(int maze) const {
    return set_->record_sizes[static_cast<std::size_t>(maze - 1)];
  }

  const tools::SampleSet* set_;
};

// Each maze in turn, replaced by the largest other sample maze that its record has room for;
// one with no such maze, and the garbled maze 117, are refused.
TEST_F(SamplePack, EachMazeInTurnByAnotherThatFits) {
  std::size_t packed_count = 0;
  for (int n = 1; n <= rom::kMazeCount; ++n) {
    SCOPED_TRACE("maze " + std::to_string(n));
    int chosen = 0;
    for (int m = 1; m < rom::kMazeCount; ++m) {  // 117's stored record is not its level's
      bool fits = m != n && record_size(m) <= record_size(n);
      if (fits && (chosen == 0 || record_size(m) > record_size(chosen)))
        chosen = m;
    }
    const Replacement replacement{n, level_of(chosen == 0 ? (n == 1 ? 2 : 1) : chosen)};
    auto result = packer::pack_mazes(set_->program, std::span(&replacement, 1));
    if (n == tools::kGarbledMaze || chosen == 0) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().problem, PackProblem::NoRoom);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto& packed = result.value();
    ASSERT_TRUE(keeps_its_promises(set_->program, std::span(&replacement, 1), packed));
    ASSERT_EQ(packed.banks.size(), 1u);
    EXPECT_EQ(packed.banks[0].freed, record_size(n));
    EXPECT_EQ(packed.banks[0].used, record_size(chosen));
    EXPECT_EQ(packed.mazes[0].record, set_->record_offsets[static_cast<std::size_t>(n - 1)]);
    ++packed_count;
  }
  EXPECT_GT(packed_count, 100u);
}

// All mazes but the garbled one, each bank's levels in reverse order: the same bytes in all,
// in other places.
TEST_F(SamplePack, ManyMazesAtOnceInEveryBank) {
  std::vector<Replacement> replacements;
  for (const rom::Bank& bank : rom::kBankTable) {
    int last = std::min(bank.last_maze, tools::kGarbledMaze - 1);
    for (int maze = bank.first_maze; maze <= last; ++maze)
      replacements.push_back({maze, level_of(bank.first_maze + last - maze)});
  }
  auto result = packer::pack_mazes(set_->program, replacements);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& packed = result.value();
  EXPECT_TRUE(keeps_its_promises(set_->program, replacements, packed));
  ASSERT_EQ(packed.banks.size(), 8u);
  for (const packer::BankSpace& space : packed.banks)
    EXPECT_EQ(space.free(), 0u) << space.bank.base;
  ASSERT_EQ(packed.mazes.size(), replacements.size());
  EXPECT_EQ(packed.mazes.front().maze, 1);  // in the order given
}

// Maze 117's record is garbled: it gives no byte, so a level in its place fits only in what
// another replaced maze of its bank gives, and 117's old bytes stay.
TEST_F(SamplePack, AGarbledMazeGivesNoSpace) {
  level::Level bare;  // all floor: a short record
  const Replacement alone{117, bare};
  auto refused = packer::pack_mazes(set_->program, std::span(&alone, 1));
  ASSERT_FALSE(refused.ok());
  const auto& failure = refused.error();
  EXPECT_EQ(failure.problem, PackProblem::NoRoom);
  EXPECT_NE(failure.message.find("bank 0x7000 (mazes 107 to 117): the new records need "),
            std::string::npos)
      << failure.message;
  EXPECT_NE(failure.message.find("and 0 are free"), std::string::npos) << failure.message;
  EXPECT_NE(failure.message.find("maze 117 gives none"), std::string::npos) << failure.message;

  const std::vector<Replacement> two{{116, bare}, {117, bare}};
  auto result = packer::pack_mazes(set_->program, two);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& packed = result.value();
  EXPECT_TRUE(keeps_its_promises(set_->program, two, packed));
  EXPECT_EQ(packed.banks[0].freed, record_size(116));
  Extent garbled = extent_of(set_->program, 117);
  for (std::size_t at = garbled.first; at < garbled.end; ++at)
    ASSERT_EQ(packed.program.byte(at), set_->program.byte(at)) << at;
}

TEST_F(SamplePack, RefusesWhatItCannotPack) {
  level::Level not_a_tile = level_of(3);
  not_a_tile.cells[40] = 64;
  rom::RomPair in_maze_pair = set_->program;
  in_maze_pair.set_long_word(rom::directory_entry_offset(4), 0x00068C00);
  struct Case {
    const rom::RomPair* program;
    std::vector<Replacement> replacements;
    PackProblem problem;
    int maze;
    std::string message;  // how it starts
  };
  const Case cases[] = {
      {&set_->program, {{0, level_of(1)}}, PackProblem::MazeNumber, 0, "maze 0 is not 1 to 117"},
      {&set_->program,
       {{5, level_of(1)}, {118, level_of(2)}},
       PackProblem::MazeNumber,
       118,
       "maze 118 is not 1 to 117"},
      {&set_->program,
       {{5, level_of(1)}, {6, level_of(2)}, {5, level_of(3)}},
       PackProblem::RepeatedMaze,
       5,
       "maze 5 is given twice"},
      {&set_->program,
       {{3, not_a_tile}},
       PackProblem::NotATile,
       3,
       "maze 3: cell 40 (row 2, column 8) holds 64"},
      {&in_maze_pair,
       {{9, level_of(9)}, {4, level_of(4)}},
       PackProblem::InMazePair,
       4,
       "maze 4: its directory entry 00068c00 points into 5A/5B (slot 3)"},
  };
  for (const Case& c : cases) {
    auto result = packer::pack_mazes(*c.program, c.replacements);
    ASSERT_FALSE(result.ok()) << c.message;
    const auto& failure = result.error();
    EXPECT_EQ(failure.problem, c.problem) << c.message;
    EXPECT_EQ(failure.maze, c.maze) << c.message;
    EXPECT_EQ(failure.message.rfind(c.message, 0), 0u) << failure.message;
  }
}

// A program pair made in the test: erased bytes, every entry at offset 0xF80 of its bank
// (where the erased bytes decode as a garbled record), and records of known lengths.
class CraftedPack : public ::testing::Test {
 protected:
  CraftedPack() {
    for (int maze = 1; maze <= rom::kMazeCount; ++maze)
      point(maze, 0xF80);
  }

  void point(int maze, std::uint32_t in_bank) {
    program_.set_long_word(rom::directory_entry_offset(maze), 0x00030000 | in_bank);
  }

  // A clean record at `at` that spans exactly `size` bytes: its header, literals of tile 3,
  // then floor rows that fill the maze to its last cell.
  void put_record(std::size_t at, std::size_t size) {
    std::size_t length = size - level::kHeaderSize;
    std::size_t runs = (level::kCellCount - length + 30) / 31;
    std::size_t literals = length - runs;
    std::size_t cells = level::kCellCount - literals;
    for (std::size_t i = 0; i < level::kHeaderSize; ++i)
      program_.set_byte(at++, static_cast<std::uint8_t>(0x10 + i));
    for (std::size_t i = 0; i < literals; ++i)
      program_.set_byte(at++, 3);
    for (std::size_t i = 0; i < runs; ++i) {
      std::size_t run = std::min<std::size_t>(32, cells - (runs - 1 - i));
      program_.set_byte(at++, static_cast<std::uint8_t>(0xC0 + run - 1));
      cells -= run;
    }
  }

  static std::size_t record_size(const level::Level& level) {
    return level::kHeaderSize + packer::encode_maze_stream(level.cells).value().stream.size();
  }

  // Floor with `tiles` tiles of code 9 scattered over it: the more, the longer its record.
  static level::Level scattered(int tiles, int seed) {
    level::Level level;
    for (int i = 0; i < tiles; ++i)
      level.cells[static_cast<std::size_t>((i * 97 + seed * 31) % 992)] = 9;
    return level;
  }

  rom::RomPair program_{rom::kProgramChipSize};
};

TEST_F(CraftedPack, TheRecordsOfABankGoInWhicheverOrderFitsItsRuns) {
  // Two small records and one larger: taken largest first into the first run that has room,
  // the large one would leave the small ones a run each, and one run too little.
  const level::Level small_a = scattered(6, 1), small_b = scattered(6, 2), large = scattered(14, 3);
  const std::size_t a = record_size(small_a), b = record_size(small_b), c = record_size(large);
  ASSERT_GT(c, std::max(a, b));
  ASSERT_LE(c, a + b);
  ASSERT_LT(a + b - c, std::min(a, b));
  put_record(0x400, a + b);
  put_record(0x800, c);
  point(2, 0x400);
  point(3, 0x800);
  const std::vector<Replacement> replacements{{2, small_a}, {3, small_b}, {4, large}};
  auto result = packer::pack_mazes(program_, replacements);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& packed = result.value();
  EXPECT_TRUE(keeps_its_promises(program_, replacements, packed));
  EXPECT_EQ(packed.mazes[0].record, 0x400u);
  EXPECT_EQ(packed.mazes[1].record, 0x400u + a);
  EXPECT_EQ(packed.mazes[2].record, 0x800u);
  EXPECT_EQ(packed.mazes[2].entry, 0x00030800u);
  EXPECT_EQ(packed.banks[0].free(), 0u);
}

TEST_F(CraftedPack, SpaceInRunsTooShortIsRefusedWithTheRuns) {
  const level::Level large = scattered(14, 3), small = scattered(2, 4);
  const std::size_t c = record_size(large);
  put_record(0x400, c - 1);
  put_record(0x800, c - 1);
  point(2, 0x400);
  point(3, 0x800);
  const std::vector<Replacement> replacements{{2, large}, {3, small}};
  auto result = packer::pack_mazes(program_, replacements);
  ASSERT_FALSE(result.ok());
  const auto& failure = result.error();
  EXPECT_EQ(failure.problem, PackProblem::NoRoom);
  EXPECT_EQ(failure.message, "bank 0x0000 (mazes 1 to 17): the new records need " +
                                 std::to_string(c + record_size(small)) + " bytes and " +
                                 std::to_string(2 * (c - 1)) + " are free, in 2 runs of at most " +
                                 std::to_string(c - 1) + " bytes");
}

// A record two entries name is kept as long as one of them is: it gives nothing.
TEST_F(CraftedPack, ARecordAKeptMazeSharesGivesNothing) {
  const level::Level a = scattered(3, 5), b = scattered(4, 6);
  put_record(0x600, 500);
  point(7, 0x600);
  point(8, 0x600);
  const Replacement one{7, a};
  auto refused = packer::pack_mazes(program_, std::span(&one, 1));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find(" and 0 are free"), std::string::npos);

  const std::vector<Replacement> both{{7, a}, {8, b}};
  auto result = packer::pack_mazes(program_, both);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(keeps_its_promises(program_, both, result.value()));
  EXPECT_EQ(result.value().banks[0].freed, 500u);
}

// Bits 12 to 31 of an entry are kept, whatever they hold.
// Layouts no generator would make: records of random lengths with random gaps, entries that
// share records or point into the middle of one, some into 5A/5B. Whatever the layout, a
// packing either keeps every promise or is refused, and nothing else happens.
TEST_F(CraftedPack, AnyLayoutIsPackedAsPromisedOrRefused) {
  std::mt19937 random(16);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::map<PackProblem, int> outcomes;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    program_ = rom::RomPair(rom::kProgramChipSize);
    std::vector<std::size_t> starts;
    for (const rom::Bank& bank : rom::kBankTable) {
      std::size_t at = bank.base + (bank.base == 0 ? rom::kDirectoryEnd : 0) + below(64);
      while (at + 400 < bank.base + rom::kBankSize) {
        std::size_t size = 60 + below(300);
        put_record(at, size);
        starts.push_back(at);
        at += size + below(3) * below(40);  // often no gap at all
      }
    }
    std::vector<Replacement> replacements;
    for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
      if (below(6) == 0)
        replacements.push_back({maze, scattered(static_cast<int>(below(12)), maze)});
    }
    for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
      const rom::Bank bank = *rom::bank_of(maze);
      std::vector<std::size_t> own;
      for (std::size_t start : starts) {
        if (start >= bank.base && start < bank.base + rom::kBankSize)
          own.push_back(start);
      }
      // Mostly a record of its own; now and then another maze's, or the middle of one.
      std::size_t pick =
          below(6) == 0 ? below(own.size()) : static_cast<std::size_t>(maze - bank.first_maze);
      std::size_t at = own[pick % own.size()] + (below(10) == 0 ? 1 + below(30) : 0);
      std::uint32_t entry = 0x00030000u | static_cast<std::uint32_t>(at - bank.base);
      bool is_replaced = std::any_of(replacements.begin(), replacements.end(),
                                     [&](const Replacement& r) { return r.maze == maze; });
      // Kept mazes in 5A/5B often; a replaced one now and then, which refuses the round.
      if (below(is_replaced ? 200 : 10) == 0)
        entry = rom::slot_address(below(16));
      program_.set_long_word(rom::directory_entry_offset(maze), entry);
    }
    std::shuffle(replacements.begin(), replacements.end(), random);

    auto result = packer::pack_mazes(program_, replacements);
    if (!result) {
      const packer::PackFailure& failure = result.error();
      EXPECT_TRUE(failure.problem == PackProblem::NoRoom ||
                  failure.problem == PackProblem::InMazePair ||
                  failure.problem == PackProblem::EntryInRecord)
          << failure.message;
      ++outcomes[failure.problem];
      continue;
    }
    ++outcomes[PackProblem::MazeNumber];  // standing for a packing done
    ASSERT_TRUE(keeps_its_promises(program_, replacements, result.value()));
  }
  // The rounds reach every outcome, so none of the checks above went unused.
  EXPECT_GT(outcomes[PackProblem::MazeNumber], 0);
  EXPECT_GT(outcomes[PackProblem::NoRoom] + outcomes[PackProblem::InMazePair], 0);
}

// Maze 9 is kept, and CHIP_DIG reads its record from the directory, so the entry of maze 70
// is part of its stream: packing maze 70 would change maze 9, and is refused.
TEST_F(CraftedPack, AnEntryAKeptRecordReadsIsNotChanged) {
  put_record(0x4A00, 300);  // maze 70's record, in the bank of base 0x4000
  program_.set_long_word(rom::directory_entry_offset(70), 0x00030A00);
  point(9, 0x100);
  const Replacement one{70, scattered(3, 1)};
  ASSERT_LT(rom::directory_entry_offset(70), extent_of(program_, 9).end);
  auto result = packer::pack_mazes(program_, std::span(&one, 1));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().problem, PackProblem::EntryInRecord);
  EXPECT_EQ(
      result.error().message,
      "maze 70: its directory entry lies in the record of maze 9, which would change with it");

  // A kept maze in 5A/5B has no record here: what CHIP_DIG reads for slot 0 is the directory.
  program_.set_long_word(rom::directory_entry_offset(9), rom::slot_address(0));
  result = packer::pack_mazes(program_, std::span(&one, 1));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(keeps_its_promises(program_, std::span(&one, 1), result.value()));
}

TEST_F(CraftedPack, KeepsTheHighBitsOfTheEntry) {
  put_record(0x1900, 300);  // maze 20 is of the bank at 0x1000
  program_.set_long_word(rom::directory_entry_offset(20), 0xABCDE900);
  const Replacement one{20, scattered(5, 7)};
  auto result = packer::pack_mazes(program_, std::span(&one, 1));
  ASSERT_TRUE(result.ok());
  const auto& packed = result.value();
  EXPECT_EQ(packed.mazes[0].entry, 0xABCDE900u);
  EXPECT_EQ(packed.program.long_word(rom::directory_entry_offset(20)), 0xABCDE900u);
  EXPECT_TRUE(keeps_its_promises(program_, std::span(&one, 1), packed));
}

}  // namespace
