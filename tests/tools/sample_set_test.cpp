// The sample ROM set as the build wrote it into DUNMARROW_SAMPLES: what a user without the
// game's dumps gets to try the programs on.
#include "tools/sample_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "level_editor/core/tiles.h"
#include "rom_common/hero_tables.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"
#include "rom_files/image_files.h"
#include "tests/support/console_texts.h"
#include "tests/support/temp_dir.h"

namespace tools {
namespace {

const std::filesystem::path kSamples = DUNMARROW_SAMPLES;

std::string sample(const std::string& name) {
  return (kSamples / name).string();
}

// One maze as a user's extraction finds it in the written 10A/10B pair.
struct Extracted {
  // Offset of the record in the program image; its stream begins kRecordStreamOffset bytes further
  // on.
  std::size_t record;
  level::LevelHeader header;
  rom::DecodeResult result;
  level::Cells cells;
};

// Loads the written program pair and the designed levels once for the whole suite. The tests share
// both through static pointers and only read them, so they can run in any order.
class SampleSetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto pair = files::read_rom_pair(sample("10A.bin"), sample("10B.bin"), rom::kProgramChipSize);
    ASSERT_TRUE(pair.ok()) << pair.error().path << ": " << pair.error().reason();
    // The copies must outlive this function, as every test of the suite uses them;
    // TearDownTestSuite frees them.
    program_ = new rom::RomPair(pair.value());
    meant_ = new std::vector<level::Level>(sample_levels());
  }
  static void TearDownTestSuite() {
    delete program_;
    delete meant_;
  }

  // Follows the path of an extraction: the directory gives the record, the record gives the
  // header, and the header with a fresh grid goes into the decoder. The maze number must be one
  // the directory knows, since the offset is dereferenced without a test.
  static Extracted extract(int maze) {
    Extracted out{};
    out.record = *rom::maze_record_offset(*program_, maze);
    out.header = rom::read_record_header(*program_, out.record);
    rom::Grid grid = rom::initial_grid();
    out.result = rom::decode_maze_stream(program_->bytes(), out.record + rom::kRecordStreamOffset,
                                         out.header, grid);
    // The decoder's grid has kFirstLevelCell cells ahead of the level's own. They are dropped
    // here, and the rest must fit out.cells, as std::copy checks no bounds.
    std::copy(grid.begin() + rom::kFirstLevelCell, grid.end(), out.cells.begin());
    return out;
  }

  // Takes the maze number, which starts at 1: maze 1 is element 0.
  static const level::Level& meant(int maze) {
    return (*meant_)[static_cast<std::size_t>(maze - 1)];
  }

  static inline rom::RomPair* program_ = nullptr;
  static inline std::vector<level::Level>* meant_ = nullptr;
};

TEST_F(SampleSetTest, FilesHaveTheirChipAndLevelSizes) {
  const std::map<std::string, std::size_t> sizes = {
      {"10A.bin", rom::kProgramChipSize}, {"10B.bin", rom::kProgramChipSize},
      {"6A.bin", rom::kHeroChipSize},     {"6B.bin", rom::kHeroChipSize},
      {"maze001.lvl", level::kFileSize},  {"maze002.lvl", level::kFileSize},
      {"maze003.lvl", level::kFileSize},
  };
  for (const auto& [name, size] : sizes) {
    // This form of file_size throws when the file is missing, so an absent sample fails the test
    // too.
    EXPECT_EQ(std::filesystem::file_size(sample(name)), size) << name;
  }
}

// Every build makes the same bytes: the files equal a set made afresh.
TEST_F(SampleSetTest, FilesAreWhatTheGeneratorMakes) {
  auto built = build_sample_set();
  ASSERT_TRUE(built.ok()) << built.error().message;
  const SampleSet& set = built.value();
  // Covers 10A and 10B together, as the pair was read from those two files.
  EXPECT_TRUE(set.program == *program_);
  EXPECT_EQ(test_support::read_file(sample("6A.bin")), set.hero_a);
  EXPECT_EQ(test_support::read_file(sample("6B.bin")), set.hero_b);
}

TEST_F(SampleSetTest, EveryMazeDecodesToTheMazeMeant) {
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    SCOPED_TRACE(testing::Message() << "maze " << maze);
    Extracted got = extract(maze);
    // Only the verdict is checked for this maze; its cells and header are not compared with the
    // design.
    if (maze == kGarbledMaze) {
      EXPECT_EQ(rom::verdict_line(got.result), test_support::chip_dig_text::kGarbled);
      continue;
    }
    EXPECT_EQ(rom::verdict_line(got.result), test_support::chip_dig_text::kClean);
    EXPECT_EQ(got.cells, meant(maze).cells);
    // Only the first 7 header bytes are held against the design; a difference in later ones would
    // not show here.
    EXPECT_TRUE(std::equal(got.header.bytes.begin(), got.header.bytes.begin() + 7,
                           meant(maze).header.bytes.begin()));
  }
}

// Each bank holds its records whole and apart; the first bank's begin after the directory.
TEST_F(SampleSetTest, RecordsStayInTheirBanksWithoutOverlapping) {
  for (const rom::Bank& bank : rom::kBankTable) {
    SCOPED_TRACE(testing::Message() << "mazes " << bank.first_maze << " to " << bank.last_maze);
    std::vector<std::pair<std::size_t, std::size_t>> records;  // start, end
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      Extracted got = extract(maze);
      // The end is exclusive: the record's start, plus the bytes before the stream, plus what the
      // decoder consumed.
      records.emplace_back(got.record,
                           got.record + rom::kRecordStreamOffset + got.result.bytes_read);
    }
    // Maze order need not be storage order, so the records are sorted by start before neighbours
    // are compared.
    std::sort(records.begin(), records.end());
    EXPECT_GE(records.front().first, bank.base == 0 ? 480u : bank.base);
    // A bank spans 0x1000 bytes, so one based at 0x1000 must end its last record by 0x2000. After
    // the sort, and with no overlaps, the last record also has the furthest end.
    EXPECT_LE(records.back().second, bank.base + 0x1000u);
    for (std::size_t i = 1; i < records.size(); ++i) {
      // Equal values pass: a record may begin at the very byte where the one before it ends.
      EXPECT_LE(records[i - 1].second, records[i].first) << "record at " << records[i].first;
    }
  }
}

// The game keeps 117 mazes in 32 KiB, so its streams are short; ours must be too.
TEST_F(SampleSetTest, StreamsAverageUnderAThirdOfTheLiteralStream) {
  std::size_t total = 0;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    // bytes_read counts from the start of the stream, so the record headers stay out of the total.
    total += extract(maze).result.bytes_read;
  }
  // The limit is a third of one byte per cell over all mazes. Single streams may be longer, as
  // only the sum is tested.
  EXPECT_LT(total, rom::kMazeCount * level::kCellCount / 3);
}

TEST_F(SampleSetTest, MazesHaveAStartAndAnExitAndDiffer) {
  std::set<level::Cells> distinct;
  for (const level::Level& level : *meant_) {
    auto has = [&](level::TileCode t) {
      return std::find(level.cells.begin(), level.cells.end(), t) != level.cells.end();
    };
    EXPECT_TRUE(has(level::kStartTile) && has(level::kExitTile));
    // Only cells go into the set, so two mazes that differ in their headers alone would count as
    // one and fail the size check below.
    distinct.insert(level.cells);
  }
  EXPECT_EQ(distinct.size(), meant_->size());
}

// A few entries carry bits that the extractor ignores; their mazes decode all the same (above).
TEST_F(SampleSetTest, SomeDirectoryEntriesCarryJunkInTheIgnoredBits) {
  std::map<std::uint32_t, int> high_bits;  // bits 12 to 31 of entries, less the bank's number
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    std::uint32_t entry = program_->long_word(rom::directory_entry_offset(maze));
    // Taking off the bank's base and shifting out the low 12 bits leaves the same key for ordinary
    // entries of every bank; junk in the upper bits gives another key.
    ++high_bits[(entry - rom::bank_of(maze)->base) >> 12];
  }
  // One key would mean that no entry carries junk. Stopping here also keeps the search below from
  // running on an empty map.
  ASSERT_GE(high_bits.size(), 2u);
  auto usual = std::max_element(high_bits.begin(), high_bits.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
  // The commonest key stands for the entries without junk, so at most 10 of them may differ: with
  // 117 mazes, at least 107 must share it.
  EXPECT_GE(usual->second, rom::kMazeCount - 10);
}

TEST_F(SampleSetTest, LevelFilesAreTheFirstMazesAsExtracted) {
  for (int maze = 1; maze <= 3; ++maze) {
    // The expected file is built from the extracted header and cells, not from the design, so it
    // carries the header bytes just as the record stores them.
    Extracted got = extract(maze);
    level::Level level{got.header, got.cells};
    level::LevelFile expected = level::serialize_level(level);
    // "maze001.lvl" takes 11 characters and the terminator, which fits in 16.
    char name[16];
    std::snprintf(name, sizeof name, "maze%03d.lvl", maze);
    EXPECT_EQ(test_support::read_file(sample(name)),
              test_support::Bytes(expected.begin(), expected.end()))
        << name;
  }
}

// Speeds are rows of the speed code table, shot powers levels 0 to 3 with a half step.
TEST_F(SampleSetTest, HeroTablesHoldWhatThePatcherWrites) {
  auto a = test_support::read_file(sample("6A.bin"));
  auto b = test_support::read_file(sample("6B.bin"));
  for (std::size_t e = 0; e < rom::kSpeedEntries; ++e) {
    // One speed is spread over both chips and two tables. The four bytes must match a single row
    // together; bytes that each occur somewhere in the table, but in different rows, do not pass.
    rom::SpeedCode code{a[rom::kFirstSpeedTable + e], b[rom::kFirstSpeedTable + e],
                        a[rom::kSecondSpeedTable + e], b[rom::kSecondSpeedTable + e]};
    EXPECT_TRUE(std::any_of(rom::SpeedCodeTable.begin(), rom::SpeedCodeTable.end(),
                            [&](const rom::SpeedCode& row) {
                              return row.first_a == code.first_a && row.first_b == code.first_b &&
                                     row.second_a == code.second_a && row.second_b == code.second_b;
                            }))
        << "speed entry " << e;
  }
  for (const rom::ShotPowerRow& row : rom::ShotPowerOffsets) {
    for (const auto* chip : {&a, &b}) {
      // The bytes are unsigned, so an upper bound is enough to hold the level to 0 to 3 and the
      // half step to 0 or 1.
      EXPECT_LE((*chip)[row.level_offset], 3);
      EXPECT_LE((*chip)[row.half_step_offset], 1);
    }
  }
}

}  // namespace
}  // namespace tools
