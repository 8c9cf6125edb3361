// CHIP_CHECK pack on the sample ROM set: what it writes reads back through CHIP_DIG, and what
// it refuses leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "level_editor/core/level.h"
#include "maze_extractor/chip_dig.h"
#include "tests/chip_check/fixtures.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::run;
using test_support::TempDir;

using chip_check_test::level_name;
using chip_check_test::sample;

// The sample 10A/10B and its mazes extracted as level files, in a folder of the test's own.
class Pack : public chip_check_test::ExtractedSample {
 protected:
  // What CHIP_DIG's own dialogue extracts for maze n of the pair.
  Bytes dig(const std::string& a, const std::string& b, int maze) const {
    // One answer per line in the order the dialogue reads them: 10A path, 10B path, level file to
    // write, maze number.
    std::istringstream answers(a + "\n" + b + "\n" + dir_.file("dug.lvl") + "\n" +
                               std::to_string(maze) + "\n");
    std::ostringstream dialogue;
    // EXPECT rather than ASSERT, since a function that returns a value cannot hold a fatal
    // assertion. The dialogue's text is shown if the exit code is not 0.
    EXPECT_EQ(maze_extractor::chip_dig(answers, dialogue), 0) << dialogue.str();
    // Each call reuses the name dug.lvl, so the bytes are read before the next call replaces them.
    // The file also appears in dir_.entries(), so a before/after comparison of the folder must not
    // span a call.
    return test_support::read_file(dir_.file("dug.lvl"));
  }
};

// Mazes 5 and 6 swap levels, and so do 20 and 21. Each packed maze reads back through
// CHIP_DIG with header bytes 0 to 6 and cells of its level; every other maze as before.
TEST_F(Pack, WhatItWritesReadsBackThroughChipDig) {
  // Each pair is (maze to replace, maze whose level goes there). Both swaps stay inside one bank,
  // 1 to 17 or 18 to 33, so two banks are repacked in one run.
  const std::vector<std::pair<int, int>> moves{{5, 6}, {6, 5}, {20, 21}, {21, 20}};
  std::vector<std::string> args{"pack", a_, b_, dir_.file("new10A.bin"), dir_.file("new10B.bin")};
  for (auto [maze, from] : moves)
    args.push_back(std::to_string(maze) + "=" + maze_file(from));

  // The dry run gets the same output names as the real one, so the two reports can be compared. It
  // has to come first: after the real run the new files would exist already, and an unchanged
  // folder would prove nothing.
  std::vector<std::string> dry = args;
  dry.push_back("--dry-run");
  const auto before = dir_.entries();
  auto tried = run(dry);
  ASSERT_EQ(tried.code, 0) << tried.err;
  EXPECT_EQ(dir_.entries(), before);

  // Both reports are cut where their differing last line starts. If a marker were missing, rfind
  // would give npos and substr would keep the whole text, so that last line would spoil the match.
  auto packed = run(args);
  ASSERT_EQ(packed.code, 0) << packed.err;
  // The same report, but for its last line.
  EXPECT_EQ(tried.out.substr(0, tried.out.rfind("--dry-run: nothing written\n")),
            packed.out.substr(0, packed.out.rfind(dir_.file("new10A.bin") + " and ")));
  EXPECT_NE(packed.out.find("bank 0x0000 (mazes 1 to 17): "), std::string::npos) << packed.out;
  EXPECT_NE(packed.out.find("bank 0x1000 (mazes 18 to 33): "), std::string::npos) << packed.out;
  // The leading newline ties the match to the start of a line, so the text cannot be found in the
  // middle of another one.
  EXPECT_NE(packed.out.find("\nmaze 20: "), std::string::npos) << packed.out;

  const std::string new_a = dir_.file("new10A.bin");
  const std::string new_b = dir_.file("new10B.bin");
  ASSERT_EQ(test_support::read_file(new_a).size(), 16384u);
  // All 117 mazes are read back, not just the four that moved, so damage to a neighbour's record
  // or directory entry shows up too.
  for (int maze = 1; maze <= 117; ++maze) {
    SCOPED_TRACE(maze);
    Bytes got = dig(new_a, new_b, maze);
    // A maze that is not in moves keeps itself as its source: maze 5 ends with from = 6, maze 7
    // with from = 7.
    int from = maze;
    for (auto [to, source] : moves) {
      if (to == maze)
        from = source;
    }
    // An untouched maze must match its extracted file in full, header bytes 7 to 10 included.
    if (from == maze) {
      ASSERT_TRUE(got == test_support::read_file(maze_file(maze)));
      continue;
    }
    Bytes want = test_support::read_file(maze_file(from));
    // A level file is 11 header bytes followed by the cells. For a moved maze bytes 7 to 10 are
    // left out of the comparison, which resumes at offset 11.
    ASSERT_TRUE(std::equal(want.begin(), want.begin() + 7, got.begin()));
    ASSERT_TRUE(std::equal(want.begin() + 11, want.end(), got.begin() + 11));
  }
}

TEST_F(Pack, ALevelThatDoesNotFitIsRefusedWithNothingWritten) {
  // Maze 45's record is larger than maze 20's.
  const auto before = dir_.entries();
  // A single replacement, so bank 0x1000 has to take the larger record with nothing else in it
  // made smaller by the command.
  auto outcome = run(
      {"pack", a_, b_, dir_.file("new10A.bin"), dir_.file("new10B.bin"), "20=" + maze_file(45)});
  EXPECT_EQ(outcome.code, chip_check::kExitNoRoom);
  EXPECT_EQ(outcome.out, "");
  // rfind with position 0 can match only at the very start, so this tests for a prefix. The byte
  // counts that follow are not pinned down.
  EXPECT_EQ(outcome.err.rfind("CHIP_CHECK: bank 0x1000 (mazes 18 to 33): the new records need ", 0),
            0u)
      << outcome.err;
  EXPECT_NE(outcome.err.find(" are free; nothing written\n"), std::string::npos) << outcome.err;
  EXPECT_EQ(dir_.entries(), before);
}

// One refused command line with the exit code and message it must give. The name becomes part of
// the test's name, so it must be unique and use only letters, digits and underscores.
struct PackRefusal {
  std::string name;
  std::vector<std::string> args;  // after "pack 10A 10B NEW10A NEW10B"; "@x": file x
  int code;
  std::string message;  // a part of standard error
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const PackRefusal& c, std::ostream* os) {
  *os << c.name;
}

// Pack is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PackRefused : public Pack, public ::testing::WithParamInterface<PackRefusal> {};

// Every case gets the same set of bad files, whether it uses them or not, which keeps the table
// below down to plain arguments.
TEST_P(PackRefused, WritesNothing) {
  Bytes odd = test_support::read_file(maze_file(3));
  // 11 skips the header and 40 is the cell index: 40 / 32 = 1, the second row, and 40 % 32 = 8.
  // The value is one above the largest accepted, 63.
  odd[11 + 40] = 64;  // row 2, column 8
  dir_.write("odd.lvl", odd);
  dir_.write("short.lvl", Bytes(odd.begin(), odd.end() - 1));
  Bytes patched10b = test_support::read_file(b_);
  patched10b[2 * 4 + 4] = 0x06;  // maze 4's entry byte 1: 00 06 8x xx, as CHIP_MAKE writes
  // The pair interleaves its bytes, 10A first. Offsets 12 and 13 of the two chips thus give 00 06
  // 8C 00, the entry 00068c00 that the message quotes.
  Bytes patched10a = test_support::read_file(a_);
  patched10a[2 * 4 + 4] = 0x00;
  patched10a[2 * 4 + 5] = 0x8C;
  patched10b[2 * 4 + 5] = 0x00;
  dir_.write("p10A.bin", patched10a);
  dir_.write("p10B.bin", patched10b);
  // Taken after the bad inputs are written, so only files made by the command itself can change
  // the listing.
  const auto before = dir_.entries();
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) {
    // The text before the @ is kept, so "3=@odd.lvl" becomes "3=" and the full path. Arguments
    // without an @, such as "-", pass unchanged.
    std::size_t at = arg.find('@');
    args.push_back(at == std::string::npos ? arg
                                           : arg.substr(0, at) + dir_.file(arg.substr(at + 1)));
  }
  // Cases that test the pair or the output names spell out the whole command; the others list just
  // their N=LEVEL arguments and get the usual five put in front.
  if (args.size() < 4 || args[0] != "pack")
    args.insert(args.begin(), {"pack", a_, b_, dir_.file("n10A.bin"), dir_.file("n10B.bin")});
  auto outcome = run(args);
  EXPECT_EQ(outcome.code, GetParam().code) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
  EXPECT_EQ(dir_.entries(), before);
}

// Code 2 goes with faults in the command line, code 3 with input files that are missing or hold
// bad data. The wrong-size pair is given together with odd.lvl, which is bad as well, so that case
// also fixes which fault is reported first.
INSTANTIATE_TEST_SUITE_P(
    Pack, PackRefused,
    ::testing::Values(
        PackRefusal{
            "no_level", {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B"}, 2, "at least one"},
        PackRefusal{"not_n_equals", {"@mazes/maze_003.lvl"}, 2, "is not N=LEVEL.lvl"},
        PackRefusal{"no_file", {"3="}, 2, "is not N=LEVEL.lvl"},
        PackRefusal{"maze_0", {"0=@mazes/maze_003.lvl"}, 2, "maze 0 is not 1 to 117"},
        PackRefusal{"maze_118", {"118=@mazes/maze_003.lvl"}, 2, "maze 118 is not 1 to 117"},
        PackRefusal{"maze_twice",
                    {"3=@mazes/maze_003.lvl", "4=@mazes/maze_004.lvl", "3=@mazes/maze_005.lvl"},
                    2,
                    "maze 3 is given twice"},
        PackRefusal{"output_is_an_input",
                    {"pack", "@10A.bin", "@10B.bin", "@mazes/maze_003.lvl", "@n10B",
                     "3=@mazes/maze_003.lvl"},
                    2,
                    "names the input"},
        PackRefusal{"outputs_are_one_file",
                    {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10A", "3=@mazes/maze_003.lvl"},
                    2,
                    "two outputs name one file"},
        PackRefusal{"output_is_standard_output",
                    {"pack", "@10A.bin", "@10B.bin", "-", "@n10B", "3=@mazes/maze_003.lvl"},
                    2,
                    "cannot be standard output"},
        PackRefusal{
            "level_too_short", {"3=@short.lvl"}, 3, "short.lvl: 1002 bytes; a level file has 1003"},
        PackRefusal{"level_missing", {"3=@none.lvl"}, 3, "none.lvl: not found"},
        PackRefusal{"cell_above_63",
                    {"3=@odd.lvl"},
                    3,
                    "odd.lvl: maze 3: cell 40 (row 2, column 8) holds 64"},
        PackRefusal{"pair_of_wrong_size",
                    {"pack", "@10A.bin", "@mazes/maze_001.lvl", "@n10A", "@n10B", "3=@odd.lvl"},
                    3,
                    "1003 bytes; a 10A/10B image has 16384"},
        PackRefusal{"entry_into_5a5b",
                    {"pack", "@p10A.bin", "@p10B.bin", "@n10A", "@n10B", "4=@mazes/maze_004.lvl"},
                    3,
                    "maze 4: its directory entry 00068c00 points into 5A/5B (slot 3)"}),
    [](const auto& test) { return test.param.name; });

}  // namespace
