// CHIP_MAKE fed on standard input, in process and as the built program: a whole set built and
// decoded again, and every early end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "maze_builder/chip_make.h"
#include "rom_common/maze_stream.h"
#include "rom_console/console.h"
#include "tests/maze_builder/chip_make_fixture.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_both_ways.h"
#include "tests/support/run_program.h"

namespace {

using maze_builder_test::banner;
using maze_builder_test::kCountPrompt;
using maze_builder_test::kLevelPrompt;
using maze_builder_test::level_bytes;
using maze_builder_test::Outcome;
using maze_builder_test::rest_of_dialogue;
using test_support::Bytes;
namespace chip_make_text = test_support::chip_make_text;

// Every case runs twice: in process and as the built program.
using ChipMakeRuns = maze_builder_test::ChipMakeBothWays;
INSTANTIATE_TEST_SUITE_P(BothWays, ChipMakeRuns, test_support::both_ways(), test_support::way_name);

// The answers 0 and "three" are both refused, so the count prompt appears three times before 3 is
// taken. The chips are then read back as a reader of the set would use them: the directory first,
// then the records.
TEST_P(ChipMakeRuns, BuildsASetWhoseRecordsDecodeToTheirLevels) {
  std::vector<std::string> levels = write_levels(3);
  auto r = run("0\nthree\n3\n" + answers(levels));
  ASSERT_EQ(r.code, console::kExitSuccess);
  EXPECT_EQ(r.out, banner() + kCountPrompt + kCountPrompt + kCountPrompt + rest_of_dialogue(3));

  rom::RomPair program = new_program();
  // Maze n has its entry at 4n + 8, so mazes 1 to 3 lie at 12, 16 and 20. Their values step by
  // 0x400, the 1024 bytes of one slot.
  EXPECT_EQ(program.long_word(12), 0x00068000u);
  EXPECT_EQ(program.long_word(16), 0x00068400u);
  EXPECT_EQ(program.long_word(20), 0x00068800u);
  // Offset 24 is the entry of maze 4, which a set of three must leave as it was in the source.
  EXPECT_EQ(program.long_word(24), source_pair().long_word(24));

  rom::RomPair mazes = maze_pair();
  for (std::size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(k);
    level::LevelHeader header;
    for (std::size_t i = 0; i < level::kHeaderSize; ++i)
      header.bytes[i] = mazes.byte(1024 * k + i);
    rom::Grid grid = rom::initial_grid();
    auto result =
        rom::decode_maze_stream(mazes.bytes(), 1024 * k + level::kHeaderSize, header, grid);
    // The cursor counts grid cells, not image bytes, so it is 1024 for each slot. Decoding starts
    // at cell 32, and the 992 cells of a level bring it to the end.
    EXPECT_EQ(result.cursor, 1024u);
    Bytes level = level_bytes(static_cast<unsigned>(k));
    EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), level.begin()));
    // The first 32 cells come from initial_grid and have no place in a level file, so the
    // comparison skips them.
    EXPECT_TRUE(std::equal(grid.begin() + 32, grid.end(), level.begin() + level::kHeaderSize));
  }
}

TEST_P(ChipMakeRuns, EveryEarlyEndHasItsCodeAndWritesNothing) {
  std::string level = write_levels(1).front();
  std::string short_level = dir_.write("short.lvl", test_support::pattern(500, 1));
  std::string short_10b = dir_.write("short10B.bin", test_support::pattern(16383, 1));
  std::string missing = dir_.file("missing.bin");
  // Answers go in the order of the prompts: source pair, new pair, levels, maze pair. Cases that
  // stop at a level still carry the maze names, which stay unread.
  const std::string to_levels =
      source_10a() + "\n" + source_10b() + "\n" + new_10a() + "\n" + new_10b() + "\n";
  const std::string mazes = new_5a() + "\n" + new_5b() + "\n";
  struct Case {
    const char* label;
    std::string input;
    int code;
    std::string tail;  // the end of standard output
  };
  const Case cases[] = {
      {"10A missing", "1\n" + missing + "\n", console::kExitPairNotFound,
       kCountPrompt + chip_make_text::kPromptA + test_support::not_found(missing)},
      {"10B one byte short", "1\n" + source_10a() + "\n" + short_10b + "\n",
       console::kExitPairDamaged, chip_make_text::kPromptB + test_support::kDamaged},
      {"second level missing", "2\n" + to_levels + level + "\n" + missing + "\n" + mazes,
       console::kExitLevelNotFound, kLevelPrompt + kLevelPrompt + test_support::not_found(missing)},
      {"level too short", "1\n" + to_levels + short_level + "\n" + mazes,
       console::kExitLevelTooShort,
       kLevelPrompt + chip_make_text::level_too_short(short_level, 500)},
      {"5A names the level", "1\n" + to_levels + level + "\n" + level + "\n" + new_5b() + "\n",
       console::kExitSameFile, test_support::names_input(level, level)},
      {"input ends at the count", "", console::kExitEndOfInput,
       kCountPrompt + test_support::kEndOfInput},
  };
  // Taken after the input files are written, so that a file left behind by any case shows up as a
  // difference.
  const std::vector<std::string> before = dir_.entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = run(c.input);
    EXPECT_EQ(r.code, c.code);
    // Without this check a shorter output would make the subtraction below wrap around, and substr
    // would throw instead of reporting a failed case.
    ASSERT_GE(r.out.size(), c.tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail);
    EXPECT_EQ(dir_.entries(), before);
  }
}

}  // namespace
