// Unchanged records moved whole so that a bank's free bytes join: a bank where only moving makes
// room, the records that block a join, and the live budget against the packing at every step of
// growing edits, over the sample set and over a set of a plainer encoder's streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "maze_packer/maze_encoder.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_set.h"
#include "tests/support/sample_set.h"
#include "tools/sample_set.h"

namespace {

using packer::PackOptions;
using packer::PackProblem;
using packer::Replacement;

const tools::SampleSet& sample() {
  return test_support::sample_set();
}

// `from` with its first `cells` cells made noise: its record grows by about a byte a cell.
level::Level grown(const level::Level& from, std::size_t cells, unsigned seed) {
  level::Level level = from;
  for (std::size_t k = 0; k < cells && k < level::kCellCount; ++k) {
    level.cells[k] =
        static_cast<level::TileCode>(((k + seed * 131) * 2654435761u >> 7) % level::kTileCount);
  }
  return level;
}

std::size_t record_size(const level::Level& level) {
  return level::kHeaderSize + packer::encode_maze_stream(level.cells).value().stream.size();
}

// A level whose record in a bank takes from `low` to `high` bytes.
level::Level level_sized(std::size_t low, std::size_t high) {
  for (std::size_t cells = 0; cells <= level::kCellCount; ++cells) {
    level::Level level = grown(sample().levels[0], cells, 7);
    const std::size_t size = record_size(level);
    if (size >= low && size <= high)
      return level;
  }
  throw std::logic_error("no level of that size");
}

std::size_t sample_at(int maze) {
  return sample().record_offsets[static_cast<std::size_t>(maze - 1)];
}
std::size_t size_of(int maze) {
  return sample().record_sizes[static_cast<std::size_t>(maze - 1)];
}

bool in_entry_low_bits(std::size_t at, int maze) {
  const std::size_t entry = rom::directory_entry_offset(maze);
  return at == entry + 2 || at == entry + 3;
}

// A program pair made in the test: the sample's records of mazes 50, 51 and 52 side by side in
// bank 0x3000, every other maze in one record all their entries share, which never moves.
// Mazes 50 and 52 are replaced: 52 by a bare level, 50 by one larger than either record but
// not than both less 52's new one. Their freed bytes lie on either side of maze 51's record,
// which gains nothing by re-encoding: only moving it makes room.
class OnlyMoving : public ::testing::Test {
 protected:
  OnlyMoving() {
    for (int maze = 1; maze <= rom::kMazeCount; ++maze)
      program_.set_long_word(rom::directory_entry_offset(maze), 0x00030F00u);
    std::size_t at = 0x3800;
    for (int maze : {50, 51, 52}) {
      for (std::size_t k = 0; k < size_of(maze); ++k)
        program_.set_byte(at + k, sample().program.byte(sample_at(maze) + k));
      program_.set_long_word(rom::directory_entry_offset(maze),
                             0x00030000u | static_cast<std::uint32_t>(at - 0x3000));
      at_[maze - 50] = at;
      at += size_of(maze);
    }
    const std::size_t bare = record_size(level::Level{});
    const std::size_t r50 = size_of(50), r52 = size_of(52);
    big_ = level_sized(std::max(r50, r52) + 1, r50 + r52 - bare);
    replacements_ = {{50, big_}, {52, level::Level{}}};
  }

  std::size_t record_at(int maze) const { return at_[static_cast<std::size_t>(maze - 50)]; }
  bool in_record(std::size_t at, int maze) const {
    return at >= record_at(maze) && at < record_at(maze) + size_of(maze);
  }

  rom::RomPair program_{rom::kProgramChipSize};
  std::array<std::size_t, 3> at_{};
  level::Level big_;
  std::vector<Replacement> replacements_;
};

TEST_F(OnlyMoving, TheRecordBetweenMovesAndEveryMazeReadsBackExactly) {
  const rom::RomSet set(program_);
  for (int maze : {50, 51, 52})
    ASSERT_TRUE(set.maze(maze).clean()) << maze;
  auto unmoved = packer::pack_set(set, replacements_, PackOptions{true, false, false});
  ASSERT_FALSE(unmoved.ok()) << "it must not fit without moving";
  EXPECT_EQ(unmoved.error().problem, PackProblem::kNoRoom);
  EXPECT_EQ(unmoved.error().shortfalls.at(0).over(), 0u);

  auto result = packer::pack_set(set, replacements_);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const packer::PackedSet& packed = result.value();
  ASSERT_EQ(packed.banks.size(), 1u);
  const packer::BankSpace& bank = packed.banks[0];
  EXPECT_TRUE(bank.reencoded.empty());
  ASSERT_EQ(bank.moved.size(), 1u) << "one record is enough, and the fewest bytes move";
  const packer::MovedMaze& moved = bank.moved[0];
  EXPECT_EQ(moved.maze, 51);
  EXPECT_EQ(moved.from, record_at(51));
  EXPECT_EQ(moved.bytes, size_of(51));
  EXPECT_NE(moved.to, moved.from);

  // Only the three records and the three entries' low 12 bits change.
  for (std::size_t at = 0; at < packed.program.size(); ++at) {
    if (packed.program.byte(at) == program_.byte(at))
      continue;
    bool allowed = false;
    for (int maze : {50, 51, 52})
      allowed = allowed || in_record(at, maze) || in_entry_low_bits(at, maze);
    EXPECT_TRUE(allowed) << "pair byte " << at;
  }
  // The moved record holds its old bytes; every kept maze reads as before, header and all.
  for (std::size_t k = 0; k < moved.bytes; ++k)
    ASSERT_EQ(packed.program.byte(moved.to + k), program_.byte(moved.from + k)) << k;
  const rom::RomSet after(packed.program);
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    const rom::SetMaze was = set.maze(maze), now = after.maze(maze);
    if (maze == 50 || maze == 52) {
      EXPECT_TRUE(now.clean()) << maze;
      EXPECT_EQ(now.decoded.level.cells, (maze == 50 ? big_ : level::Level{}).cells) << maze;
      continue;
    }
    EXPECT_EQ(now.decoded.level, was.decoded.level) << maze;
    EXPECT_EQ(now.decoded.result.bytes_read, was.decoded.result.bytes_read) << maze;
  }
  EXPECT_EQ(after.maze(51).place.offset, moved.to);

  const std::vector<std::string> report = packer::report_lines(packed);
  const std::string line = "maze 51: moved 0x" + rom::hex_digits(moved.from, 4) + " -> 0x" +
                           rom::hex_digits(moved.to, 4) + ", unchanged";
  EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
  EXPECT_EQ(packer::moved_lines(packed), std::vector<std::string>{line});

  // The budget said so: maze 50 with 52 pending fits.
  const packer::BudgetPlanner planner(set);
  auto budget = planner.budget(50, big_, std::span(&replacements_[1], 1));
  ASSERT_TRUE(budget.ok());
  EXPECT_TRUE(budget.value().fits_bank()) << packer::budget_text(budget.value());
}

// What keeps maze 51 where it is: the join is refused, saying which record and why.
TEST_F(OnlyMoving, AGarbledOrSharedRecordBetweenBlocksTheJoin) {
  struct Case {
    const char* what;
    void (*spoil)(rom::RomPair&, std::size_t end);  // end: one past maze 51's record
    packer::Pinned why;
    const char* said;
  };
  const Case cases[] = {
      {"shared",
       [](rom::RomPair& program, std::size_t) {
         program.set_long_word(rom::directory_entry_offset(60),
                               program.long_word(rom::directory_entry_offset(51)));
       },
       packer::Pinned::kShared, "maze 51's record (shared with another maze's record)"},
      {"garbled",
       [](rom::RomPair& program, std::size_t end) {
         // Its last opcode runs on past the last cell: the same bytes read, the maze garbled.
         program.set_byte(end - 1, 0xFF);
       },
       packer::Pinned::kGarbled, "maze 51's record (garbled: where it ends is not known)"},
  };
  for (const Case& c : cases) {
    rom::RomPair program = program_;
    c.spoil(program, record_at(51) + size_of(51));
    const rom::RomSet set(program);
    if (c.why == packer::Pinned::kGarbled) {
      ASSERT_FALSE(set.maze(51).clean()) << c.what;
      ASSERT_EQ(set.maze(51).decoded.result.bytes_read + 11, size_of(51)) << c.what;
    }
    auto refused = packer::pack_set(set, replacements_);
    ASSERT_FALSE(refused.ok()) << c.what;
    const packer::PackFailure& failure = refused.error();
    EXPECT_EQ(failure.problem, PackProblem::kNoRoom) << c.what;
    ASSERT_EQ(failure.shortfalls.size(), 1u) << c.what;
    const packer::Shortfall& shortfall = failure.shortfalls[0];
    EXPECT_TRUE(shortfall.moving_allowed);
    EXPECT_EQ(shortfall.over(), 0u) << c.what;
    const bool named =
        std::any_of(shortfall.pinned.begin(), shortfall.pinned.end(),
                    [&](const packer::PinnedRecord& p) { return p.maze == 51 && p.why == c.why; });
    EXPECT_TRUE(named) << c.what;
    EXPECT_NE(failure.message.find(c.said), std::string::npos) << failure.message;
    const std::vector<std::string> advice = packer::advice_lines(failure);
    ASSERT_EQ(advice.size(), 1u);
    EXPECT_NE(advice[0].find("runs too short for the records, and "), std::string::npos)
        << advice[0];
    EXPECT_NE(advice[0].find(c.said), std::string::npos) << advice[0];
    EXPECT_NE(advice[0].find(", between them, cannot move"), std::string::npos) << advice[0];

    const packer::BudgetPlanner planner(set);
    auto budget = planner.budget(50, big_, std::span(&replacements_[1], 1));
    ASSERT_TRUE(budget.ok());
    EXPECT_FALSE(budget.value().fits_bank())
        << c.what << ": " << packer::budget_text(budget.value());
  }
}

// A plainer encoder's stream: literals, repeats of the last tile and floor rows only.
rom::Bytes plain_stream(const level::Cells& cells) {
  rom::Bytes out;
  for (std::size_t k = 0; k < level::kCellCount;) {
    const level::TileCode tile = cells[k];
    std::size_t run = 1;
    while (k + run < level::kCellCount && cells[k + run] == tile && run < 32)
      ++run;
    if (tile == 0) {
      out.push_back(static_cast<std::uint8_t>(0xC0 + run - 1));
    } else {
      out.push_back(tile);
      if (run > 1)
        out.push_back(static_cast<std::uint8_t>(0x80 + run - 2));
    }
    k += run;
  }
  return out;
}

// The sample set with each bank's records laid out again, side by side from the same start, in
// the plainer encoder's streams where the bank holds them (and as they were where it does not),
// their headers kept. The bank with the garbled maze stays as it is.
rom::RomSet plainer_set() {
  rom::RomPair program = sample().program;
  const rom::RomSet before(sample().program);
  for (const rom::Bank& bank : rom::kBankTable) {
    bool garbled = false;
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze)
      garbled = garbled || !before.maze(maze).clean();
    if (garbled)
      continue;
    std::size_t at = sample_at(bank.first_maze), rest = 0;
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze)
      rest += size_of(maze);
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      rest -= size_of(maze);
      rom::Bytes record(
          sample().program.bytes().begin() + static_cast<long>(sample_at(maze)),
          sample().program.bytes().begin() + static_cast<long>(sample_at(maze) + size_of(maze)));
      const rom::Bytes plain =
          plain_stream(sample().levels[static_cast<std::size_t>(maze - 1)].cells);
      if (at + level::kHeaderSize + plain.size() + rest <= bank.base + rom::kBankSize) {
        record.resize(level::kHeaderSize);
        record.insert(record.end(), plain.begin(), plain.end());
      }
      for (std::size_t i = 0; i < record.size(); ++i)
        program.set_byte(at + i, record[i]);
      const std::size_t entry = rom::directory_entry_offset(maze);
      program.set_long_word(entry,
                            rom::entry_with_offset(program.long_word(entry), at - bank.base));
      at += record.size();
    }
  }
  return rom::RomSet(program);
}

// Growing edits of two mazes of every bank, alone and with a third maze of the bank made bare
// (whose freed bytes then lie apart): the budget fits exactly when pack_set does.
TEST(MovingBudget, FitsExactlyWhenThePackingDoes) {
  const rom::RomSet sample_set(sample().program);
  const rom::RomSet plainer = plainer_set();
  std::size_t gaining = 0;  // records of the plainer set that re-encoding shortens
  const packer::BudgetPlanner plain_planner(plainer);
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    ASSERT_EQ(plainer.maze(maze).decoded.level, sample_set.maze(maze).decoded.level) << maze;
    gaining += plain_planner.reencoding_gain(maze) > 0 ? 1 : 0;
  }
  EXPECT_GT(gaining, 20u) << "the plainer set must hold other streams than the encoder's";
  for (const rom::RomSet* set : {&sample_set, &plainer}) {
    const packer::BudgetPlanner planner(*set);
    std::size_t fits = 0, over = 0, moves = 0;
    for (const rom::Bank& bank : rom::kBankTable) {
      for (int maze : {bank.first_maze + 1, bank.last_maze - 1}) {
        const std::vector<Replacement> bare{{bank.first_maze + 3, level::Level{}}};
        for (std::span<const Replacement> others :
             {std::span<const Replacement>(), std::span<const Replacement>(bare)}) {
          const level::Level& own = set->maze(maze).decoded.level;
          for (std::size_t cells = 0; cells <= 480; cells += 24) {
            const level::Level edit = grown(own, cells, static_cast<unsigned>(maze));
            auto budget = planner.budget(maze, edit, others);
            ASSERT_TRUE(budget.ok()) << budget.error().message;
            std::vector<Replacement> all(others.begin(), others.end());
            all.push_back({maze, edit});
            auto packed = packer::pack_set(*set, all);
            ASSERT_EQ(budget.value().fits_bank(), packed.ok())
                << "maze " << maze << " with " << cells << " noise cells, " << others.size()
                << " other: " << packer::budget_text(budget.value())
                << (packed.ok() ? "" : "; " + packed.error().message);
            (packed.ok() ? fits : over)++;
            if (packed.ok()) {
              for (const packer::BankSpace& space : packed.value().banks)
                moves += space.moved.size();
            }
          }
        }
      }
    }
    EXPECT_GT(fits, 0u);
    EXPECT_GT(over, 0u);
    EXPECT_GT(moves, 0u) << "the walk must reach edits that only moving fits";
  }
}

}  // namespace
