// CHIP_CHECK extract on ROM sets made in the test: where each maze is read from, which files
// are written, and what is refused.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "maze_builder/chip_make.h"
#include "rom_common/maze_directory.h"
#include "tests/chip_check/fixtures.h"
#include "tests/support/failing_platform.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::patterned_level;
using chip_check_test::run;
using test_support::TempDir;

// A program pair whose every maze is a clean record of 992 literal cells, seeded by its bank,
// then patched by CHIP_MAKE for three levels; and the 5A/5B chips of those levels.
class ExtractSet : public ::testing::Test {
 protected:
  ExtractSet() {
    std::vector<chip_check_test::Record> records;
    for (const rom::Bank& bank : rom::kBankTable) {
      Bytes level = patterned_level(static_cast<unsigned>(bank.first_maze), 3);
      // A level file is 11 header bytes and then 992 cell bytes, 1003 in all, so cutting at 11
      // gives the two parts of a record.
      records.push_back({bank.first_maze, 0x300, Bytes(level.begin(), level.begin() + 11),
                         Bytes(level.begin() + 11, level.end())});
    }
    rom::RomPair program = chip_check_test::program_pair(records);
    // Overwrites every directory entry, so all mazes of a bank read that bank's one record at
    // 0x300. Maze 18, whose bank starts at 0x1000, is thus read from 0x1000 + 0x300 = 0x1300.
    for (int maze = 1; maze <= rom::kMazeCount; ++maze)
      program.set_long_word(rom::directory_entry_offset(maze), 0x00030300);
    original_ = chip_check_test::write_pair(dir_, program, "10A.bin", "10B.bin");
    patched_ = chip_check_test::write_pair(
        dir_, maze_builder::copy_with_directory_patch(program, 3), "new10A.bin", "new10B.bin");
    // Index k stands for slot k of 5A/5B and for maze k + 1, so levels_[1] is maze 2 in slot 1.
    for (unsigned k = 0; k < 3; ++k)
      levels_.push_back(patterned_level(40 + k, 11));
    auto chips = chip_check_test::maze_chips(levels_);
    maze_a_ = dir_.write("5A.bin", chips.a);
    maze_b_ = dir_.write("5B.bin", chips.b);
  }

  Bytes file(const std::string& name) const { return test_support::read_file(dir_.file(name)); }

  TempDir dir_;
  std::vector<std::string> original_;
  std::vector<std::string> patched_;
  std::vector<Bytes> levels_;
  std::string maze_a_;
  std::string maze_b_;
};

TEST_F(ExtractSet, FourImagesGiveTheLevelFilesOfChipMakeAndTheOldMazesForTheRest) {
  // The unpatched pair goes first because its files are the reference for mazes 4 and up.
  ASSERT_EQ(run({"extract", original_[0], original_[1], dir_.file("old")}).code, 0);
  auto outcome = run({"extract", patched_[0], patched_[1], maze_a_, maze_b_, dir_.file("new")});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    std::string name = "maze_" +
                       std::string(maze < 10    ? "00"
                                   : maze < 100 ? "0"
                                                : "") +
                       std::to_string(maze) + ".lvl";
    SCOPED_TRACE(name);
    Bytes got = file("new/" + name);
    // Checked before the contents, so two empty reads can't pass as equal.
    ASSERT_EQ(got.size(), 1003u);
    EXPECT_TRUE(got ==
                (maze <= 3 ? levels_[static_cast<std::size_t>(maze - 1)] : file("old/" + name)));
  }
  // The leading newline ties the match to the start of a line, so the padding of the maze number
  // is checked as well.
  EXPECT_NE(outcome.out.find("\n   2  5A/5B slot 1        992  Maze not badly mauled.\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("\n  18  10A/10B 0x1300      992  Maze not badly mauled.\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find(dir_.file("new") + ": 117 level files\n"), std::string::npos);
}

TEST_F(ExtractSet, TwoImagesListTheMazesIn5A5BAndWriteTheOthers) {
  auto outcome = run({"extract", patched_[0], patched_[1], dir_.file("out"), "2", "3", "4"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  // The whole output is compared, so an extra line or a shifted column fails too. Mazes 2 and 3
  // have no stream length, since their chips aren't given on this command line.
  EXPECT_EQ(outcome.out,
            "maze  where            stream  verdict\n"
            "   2  5A/5B slot 1          -  in 5A/5B slot 1, not written\n"
            "   3  5A/5B slot 2          -  in 5A/5B slot 2, not written\n"
            "   4  10A/10B 0x0300      992  Maze not badly mauled.\n" +
                dir_.file("out") + ": 1 level file; 2 mazes in 5A/5B not written\n");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("out")))
    written.push_back(entry.path().filename().string());
  // With a single name expected, the unspecified order of directory_iterator doesn't matter.
  EXPECT_EQ(written, std::vector<std::string>{"maze_004.lvl"});
}

// A garbled maze is written as CHIP_DIG writes it, and listed as garbled.
TEST_F(ExtractSet, WritesAGarbledMazeAndSaysSo) {
  rom::RomPair pair = rom::RomPair::from_chips(file("10A.bin"), file("10B.bin"));
  // The bank's record takes 1003 bytes from 0x300 and ends at 0x6EA, so an entry at 0xA00 points
  // past it.
  pair.set_long_word(rom::directory_entry_offset(9), 0x00030A00);  // erased bytes: 0xFF opcodes
  auto names = chip_check_test::write_pair(dir_, pair, "g10A.bin", "g10B.bin");
  auto outcome = run({"extract", names[0], names[1], dir_.file("out"), "9"});
  // A garbled maze is still a success: the verdict shows in the listing and the last line, not in
  // the exit code.
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("   9  10A/10B 0x0a00       31  Maze probably garbled.\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find(": 1 level file, 1 of them probably garbled\n"), std::string::npos);
  Bytes level = file("out/maze_009.lvl");
  ASSERT_EQ(level.size(), 1003u);
  EXPECT_EQ(level[0], 0xFF);  // the header is the erased bytes at the record
}

struct ExtractRefusal {
  // Becomes part of the gtest test name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::vector<std::string> args;  // "@x" is the file x of the folder
  // In the cases below, 2 goes with a bad command line, 3 with an input image that is missing or
  // of the wrong size, and 4 with an output folder that can't be made or used.
  int code;
};

void PrintTo(const ExtractRefusal& c, std::ostream* os) {
  *os << c.name;
}

class ExtractRefused : public ExtractSet, public ::testing::WithParamInterface<ExtractRefusal> {};

TEST_P(ExtractRefused, WritesNothing) {
  dir_.write("short.bin", Bytes(16383, 0xFF));
  dir_.write("a_file", {});
  // Taken after the two helper files are written, so that only what extract itself leaves behind
  // can make a difference.
  auto before = dir_.entries();
  std::vector<std::string> args{"extract"};
  // "@out" becomes the path of out in the test's folder, while "5" and "-" pass through unchanged.
  // A name such as "@none" is never created, which makes it a missing file.
  for (const std::string& arg : GetParam().args)
    args.push_back(arg.starts_with("@") ? dir_.file(arg.substr(1)) : arg);
  auto outcome = run(args);
  EXPECT_EQ(outcome.code, GetParam().code) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err, "");
  EXPECT_EQ(dir_.entries(), before);
}

// Mazes 0 and 118 lie just outside the range 1 to 117. The case with 118 also names the valid maze
// 5, so it shows that one bad number stops the good ones from being written.
INSTANTIATE_TEST_SUITE_P(
    Extract, ExtractRefused,
    ::testing::Values(
        ExtractRefusal{"maze_0", {"@10A.bin", "@10B.bin", "@out", "0"}, 2},
        ExtractRefusal{"maze_118", {"@10A.bin", "@10B.bin", "@out", "5", "118"}, 2},
        ExtractRefusal{"maze_twice", {"@10A.bin", "@10B.bin", "@out", "5", "6", "5"}, 2},
        ExtractRefusal{"no_outdir", {"@10A.bin", "@10B.bin"}, 2},
        ExtractRefusal{"three_images", {"@10A.bin", "@10B.bin", "@5A.bin", "@out"}, 2},
        ExtractRefusal{"outdir_is_standard_output", {"@10A.bin", "@10B.bin", "-"}, 2},
        ExtractRefusal{"short_10b", {"@10A.bin", "@short.bin", "@out"}, 3},
        ExtractRefusal{
            "5a_of_10a_size", {"@10A.bin", "@10B.bin", "@10A.bin", "@5B.bin", "@out"}, 3},
        ExtractRefusal{"missing_5b", {"@10A.bin", "@10B.bin", "@5A.bin", "@none", "@out"}, 3},
        ExtractRefusal{"outdir_is_a_file", {"@10A.bin", "@10B.bin", "@a_file"}, 4},
        ExtractRefusal{"outdir_under_a_missing_folder", {"@10A.bin", "@10B.bin", "@no/out"}, 4}),
    [](const auto& test) { return test.param.name; });

// All files or none: a failure at any step of the writing leaves no file, and no folder made
// for them.
TEST_F(ExtractSet, AFailedWriteLeavesNoFileAndNoFolder) {
  const auto before = dir_.entries();
  for (int fail_at : {1, 50, 300}) {
    // A new object for each round, declared before the scope that uses it, so it is destroyed
    // after that scope. The fixture's own files were written earlier and don't meet the failure.
    test_support::FailingPlatform ops(fail_at);
    files::ScopedPlatform scope(ops);
    auto outcome = run({"extract", original_[0], original_[1], dir_.file("out")});
    EXPECT_EQ(outcome.code, chip_check::kExitWriteFailed) << fail_at;
    // Shows that the planned failure was really reached, so the exit code can't come from some
    // other cause.
    EXPECT_TRUE(ops.failed()) << fail_at;
    // Each round is compared with the same first listing, so leftovers of an earlier round would
    // show up too.
    EXPECT_EQ(dir_.entries(), before) << fail_at;
  }
}

}  // namespace
