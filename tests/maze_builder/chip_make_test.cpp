/*
 * Checks the set builder by direct calls for the count conversion and the directory limit, and by
 * whole runs fed with typed answers. A run is judged by its exit code, in most tests its text, and
 * the files it leaves. After success the new 10A/10B pair is compared with the source chips and
 * the maze pair with the level files; after a failure the folder must hold just its inputs. Cases
 * looped inside one test share the fixture's folder, so outputs of an earlier case are still there
 * when the next one starts.
 */
#include "maze_builder/chip_make.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "rom_console/console.h"
#include "tests/maze_builder/chip_make_fixture.h"
#include "tests/maze_builder/level_fixture.h"
#include "tests/support/console_texts.h"

namespace {

using maze_builder_test::banner;
using maze_builder_test::dialogue_to_levels;
using maze_builder_test::kCountPrompt;
using maze_builder_test::kLevelPrompt;
using maze_builder_test::level_bytes;
using maze_builder_test::rest_of_dialogue;
using test_support::Bytes;
using test_support::chip_make_text::level_too_short;

// The conversion never fails: it skips leading white space, takes one sign and the digits right
// after it, and stops at the first other character. No digits give 0, which is why "- 3" and "+-3"
// are 0. Negative values wrap, so -3 gives 65536 - 3 = 65533, and 99999 gives 99999 - 65536 =
// 34463. The 200-digit answers fit no built-in integer, so a conversion that clamped on overflow
// would miss the 3.
TEST(ConvertCount, ReadsLeadingDecimalModulo65536) {
  struct Case {
    std::string answer;
    std::uint16_t count;
  };
  const Case cases[] = {
      {"0", 0},
      {"17", 17},
      {"16", 16},
      {"+5", 5},
      {"-3", 65533},
      {"-65535", 1},
      {"65537", 1},
      {"99999", 34463},
      {"", 0},
      {"word", 0},
      {"+", 0},
      {"- 3", 0},
      {"+-3", 0},
      {"   4", 4},
      {"\t\n\v\f\r 7", 7},
      {"2 words", 2},
      {"12abc", 12},
      {"007", 7},
      // 10^199 is a multiple of 2^16, so these 200 digits leave 3 and 0.
      {"1" + std::string(198, '0') + "3", 3},
      {"1" + std::string(199, '0'), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maze_builder::convert_count(c.answer), c.count) << '"' << c.answer << '"';
  }
}

// The prompt already refuses 17, but the function must hold the limit by itself: a seventeenth
// entry would overwrite the one at offset 76, which belongs to maze 17 and has to survive.
TEST(CopyWithDirectoryPatch, RefusesMoreThanSixteenMazes) {
  rom::RomPair source(rom::kProgramChipSize);
  EXPECT_THROW(maze_builder::copy_with_directory_patch(source, 17), std::out_of_range);
}

// Every case runs twice: in process and as the built program.
using ChipMake = maze_builder_test::ChipMakeBothWays;
INSTANTIATE_TEST_SUITE_P(BothWays, ChipMake, test_support::both_ways(), test_support::way_name);

// The range test applies to the converted number, not to the typed text. So 65537 is taken as 1
// and -3, which becomes 65533, is refused.
TEST_P(ChipMake, CountPromptRepeatsSilentlyUntilOneToSixteen) {
  struct Case {
    std::string answer;
    std::size_t taken;  // 0: the prompt comes again
  };
  const Case cases[] = {
      {"0", 0},    {"17", 0},      {"-3", 0},
      {"", 0},     {"many", 0},    {"1" + std::string(199, '0'), 0},
      {"16", 16},  {"+5", 5},      {"65537", 1},
      {"   4", 4}, {"2 words", 2}, {"1" + std::string(198, '0') + "3", 3},
  };
  std::vector<std::string> levels = write_levels(16);
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.answer + '"');
    // A refused answer is followed by a plain 1, so that the run can finish and show exactly one
    // extra prompt.
    std::size_t n = c.taken == 0 ? 1 : c.taken;
    std::vector<std::string> given(levels.begin(), levels.begin() + static_cast<long>(n));
    std::string input = c.answer + "\n" + (c.taken == 0 ? "1\n" : "") + answers(given);
    auto r = run(input);
    EXPECT_EQ(r.code, console::kExitSuccess);
    EXPECT_EQ(r.out,
              banner() + kCountPrompt + (c.taken == 0 ? kCountPrompt : "") + rest_of_dialogue(n));
    rom::RomPair program = new_program();
    // The last entry written is at 4n + 8. For n = 16 that is offset 72, holding 0x00068000 +
    // 0x400 * 15 = 0x0006BC00.
    EXPECT_EQ(program.long_word(4 * n + 8), 0x00068000u + 0x400u * (n - 1));
    // The entry after the last must equal the source's. As the folder is reused, this also
    // requires the run for 5 to start from the source chips and not from the pair that the run for
    // 16 left.
    EXPECT_EQ(program.long_word(4 * n + 12), source_pair().long_word(4 * n + 12));
  }
}

TEST_P(ChipMake, EndOfInputAtTheCountPromptEndsTheRun) {
  auto r = run("0\n");
  EXPECT_EQ(r.code, console::kExitEndOfInput);
  std::string asked_twice = banner() + kCountPrompt + kCountPrompt;
  // The closing message is left out of this comparison; what counts is that two prompts came and,
  // by the search that follows, no third.
  EXPECT_EQ(r.out.substr(0, asked_twice.size()), asked_twice);
  EXPECT_EQ(r.out.find(kCountPrompt, asked_twice.size()), std::string::npos);
  EXPECT_EQ(dir_.entries(), inputs_only());
}

TEST_P(ChipMake, OneLevelPatchesOnlyTheFirstEntry) {
  std::vector<std::string> levels = write_levels(1);
  auto r = run("1\n" + answers(levels));
  ASSERT_EQ(r.code, console::kExitSuccess);
  EXPECT_EQ(r.out, banner() + kCountPrompt + rest_of_dialogue(1));

  Bytes a = test_support::read_file(new_10a());
  Bytes b = test_support::read_file(new_10b());
  ASSERT_EQ(a.size(), 16384u);
  ASSERT_EQ(b.size(), 16384u);
  Bytes want_a = source_a_, want_b = source_b_;
  // Bytes of the pair alternate between the chips, even offsets in 10A and odd ones in 10B. The
  // entry 0x00068000 at offsets 12 to 15 is 00 06 80 00, so 10A gets 00 80 and 10B gets 06 00,
  // both at chip offsets 6 and 7.
  want_a[6] = 0x00;
  want_a[7] = 0x80;
  want_b[6] = 0x06;
  want_b[7] = 0x00;
  EXPECT_EQ(a, want_a);
  EXPECT_EQ(b, want_b);
  EXPECT_EQ(new_program().long_word(12), 0x00068000u);

  rom::RomPair mazes = maze_pair();
  Bytes level = level_bytes(0);
  for (std::size_t i = 0; i < mazes.size(); ++i) {
    // A level is 1003 bytes, so the last 21 bytes of its slot stay 0xFF, as does the rest of the
    // image.
    ASSERT_EQ(mazes.byte(i), i < level::kFileSize ? level[i] : 0xFF) << "image offset " << i;
  }
}

TEST_P(ChipMake, SixteenLevelsFillEverySlotAndKeepMaze17) {
  std::vector<std::string> levels = write_levels(16);
  auto r = run("16\n" + answers(levels));
  ASSERT_EQ(r.code, console::kExitSuccess);

  Bytes a = test_support::read_file(new_10a());
  Bytes b = test_support::read_file(new_10b());
  ASSERT_EQ(a.size(), 16384u);
  ASSERT_EQ(b.size(), 16384u);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(a[6 + 2 * k], 0x00) << k;
    // The one byte that changes from entry to entry: it rises by 4 because slots are 0x400 apart,
    // from 0x80 for k = 0 to 0xBC for k = 15.
    EXPECT_EQ(a[7 + 2 * k], 0x80 + 4 * k) << k;
    EXPECT_EQ(b[6 + 2 * k], 0x06) << k;
    EXPECT_EQ(b[7 + 2 * k], 0x00) << k;
  }
  // Chip offset 38 is pair offset 76, the entry of maze 17. From there on, and in the six bytes
  // before the first entry, the chips must match the source.
  EXPECT_TRUE(std::equal(a.begin() + 38, a.end(), source_a_.begin() + 38));
  EXPECT_TRUE(std::equal(b.begin() + 38, b.end(), source_b_.begin() + 38));
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 6, source_a_.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 6, source_b_.begin()));

  rom::RomPair program = new_program();
  EXPECT_EQ(program.long_word(72), 0x0006BC00u);
  EXPECT_EQ(program.long_word(76), source_pair().long_word(76));

  rom::RomPair mazes = maze_pair();
  for (std::size_t k = 0; k < 16; ++k) {
    Bytes level = level_bytes(static_cast<unsigned>(k));
    for (std::size_t j = 0; j < 1024; ++j) {
      ASSERT_EQ(mazes.byte(1024 * k + j), j < level::kFileSize ? level[j] : 0xFF)
          << "slot " << k << " byte " << j;
    }
  }
  // Sixteen slots of 1024 bytes end at 0x4000; nothing is written past them.
  for (std::size_t i = 0x4000; i < mazes.size(); ++i)
    ASSERT_EQ(mazes.byte(i), 0xFF) << i;
}

// Inputs may repeat. The copies are not merged: both get a slot and a directory entry of their
// own.
TEST_P(ChipMake, TheSameLevelTwiceFillsTwoSlots) {
  std::string level = write_levels(1).front();
  auto r = run("2\n" + answers({level, level}));
  ASSERT_EQ(r.code, console::kExitSuccess);
  rom::RomPair program = new_program();
  EXPECT_EQ(program.long_word(12), 0x00068000u);
  EXPECT_EQ(program.long_word(16), 0x00068400u);
  rom::RomPair mazes = maze_pair();
  Bytes want = level_bytes(0);
  for (std::size_t j = 0; j < level::kFileSize; ++j) {
    ASSERT_EQ(mazes.byte(j), want[j]) << j;
    ASSERT_EQ(mazes.byte(1024 + j), want[j]) << j;
  }
}

// 1003 bytes is the least a level may have, and a longer file is cut there: bytes 1003 to 1023 of
// the slot are 0xFF even for the 1500-byte file.
TEST_P(ChipMake, LevelFileLengths) {
  struct Case {
    std::size_t size;
    int code;
  };
  for (Case c : {Case{1003, console::kExitSuccess},
                 {1500, console::kExitSuccess},
                 {1002, console::kExitLevelTooShort},
                 {0, console::kExitLevelTooShort}}) {
    SCOPED_TRACE(c.size);
    Bytes bytes = test_support::pattern(c.size, 3, 5);
    std::string good = write_levels(1).front();
    std::string name = dir_.write("sized.lvl", bytes);
    // The runs for 1003 and 1500 succeed and leave chips behind, which would spoil the exact
    // folder listing expected of the cases that fail.
    remove_outputs();
    auto r = run("2\n" + answers({good, name}));
    EXPECT_EQ(r.code, c.code);
    if (c.code == console::kExitSuccess) {
      rom::RomPair mazes = maze_pair();
      for (std::size_t j = 0; j < 1024; ++j) {
        ASSERT_EQ(mazes.byte(1024 + j), j < level::kFileSize ? bytes[j] : 0xFF) << j;
      }
    } else {
      EXPECT_EQ(r.out, banner() + kCountPrompt + dialogue_to_levels() + kLevelPrompt +
                           kLevelPrompt + level_too_short(name, c.size));
      EXPECT_EQ(dir_.entries(), inputs_only({"level0.lvl", "sized.lvl"}));
    }
  }
}

// The third level is never asked for: the output ends right after the second level prompt. The old
// new5B.bin must keep its 700 bytes, so no output may be opened before the levels are in.
TEST_P(ChipMake, MissingSecondLevelWritesNothingAndKeepsOldFiles) {
  std::string first = write_levels(1).front();
  Bytes old = test_support::pattern(700, 9);
  dir_.write("new5B.bin", old);
  std::string missing = dir_.file("no such.lvl");
  auto r = run("3\n" + answers({first, missing, first}));
  EXPECT_EQ(r.code, console::kExitLevelNotFound);
  EXPECT_EQ(r.out, banner() + kCountPrompt + dialogue_to_levels() + kLevelPrompt + kLevelPrompt +
                       test_support::not_found(missing));
  EXPECT_EQ(dir_.entries(), inputs_only({"level0.lvl", "new5B.bin"}));
  EXPECT_EQ(test_support::read_file(dir_.file("new5B.bin")), old);
}

// A folder exists, so it is not reported as missing; it fails when its content is read, with
// EISDIR as the reason.
TEST_P(ChipMake, LevelFileThatCannotBeReadStopsWithCode5) {
  std::string folder = dir_.file("folder.lvl");
  std::filesystem::create_directory(folder);
  auto r = run("1\n" + answers({folder}));
  EXPECT_EQ(r.code, console::kExitCannotRead);
  EXPECT_EQ(r.out, banner() + kCountPrompt + dialogue_to_levels() + kLevelPrompt +
                       test_support::cannot_read(folder, EISDIR));
  EXPECT_EQ(dir_.entries(), inputs_only({"folder.lvl"}));
}

TEST_P(ChipMake, AnOutputNamingAnInputOrAnotherOutputWritesNothing) {
  std::string level = write_levels(1).front();
  struct Case {
    const char* label;
    std::string new_10a, new_10b, maze_a, maze_b;
  };
  // The last case spells the same path with "/./", so comparing the names as text would not find
  // it. Neither maze file exists at that point, so the match cannot depend on the file being
  // there.
  const Case cases[] = {
      {"new 10A is the source 10A", source_10a(), new_10b(), new_5a(), new_5b()},
      {"new 10B is the source 10B", new_10a(), source_10b(), new_5a(), new_5b()},
      {"5B is the level file", new_10a(), new_10b(), new_5a(), level},
      {"5A is the new 10B", new_10a(), new_10b(), new_10b(), new_5b()},
      {"5A and 5B are one file", new_10a(), new_10b(), new_5a(),
       dir_.path().string() + "/./new5A.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Spelled out in the order of the prompts because the output names differ from case to case.
    std::string input = "1\n" + source_10a() + "\n" + source_10b() + "\n" + c.new_10a + "\n" +
                        c.new_10b + "\n" + level + "\n" + c.maze_a + "\n" + c.maze_b + "\n";
    auto r = run(input);
    EXPECT_EQ(r.code, console::kExitSameFile);
    EXPECT_EQ(dir_.entries(), inputs_only({"level0.lvl"}));
    // The listing alone would not notice an input overwritten in place, so the contents are
    // compared too.
    EXPECT_EQ(test_support::read_file(source_10a()), source_a_);
    EXPECT_EQ(test_support::read_file(source_10b()), source_b_);
    EXPECT_EQ(test_support::read_file(level), level_bytes(0));
  }
}

}  // namespace
