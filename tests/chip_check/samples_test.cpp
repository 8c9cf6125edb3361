// CHIP_CHECK on the sample ROM set made at build time, against what its generator meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <variant>

#include "maze_builder/chip_make.h"
#include "maze_extractor/chip_dig.h"
#include "tests/chip_check/fixtures.h"
#include "tests/chip_check/png_reader.h"
#include "tools/sample_set.h"

namespace {

using chip_check_test::run;

// Runs the tool in process on the sample files in DUNMARROW_SAMPLES and checks its listings,
// pictures and level files. Where a test needs the truth about a maze, it takes offsets, sizes,
// cells and levels from set_, which the fixture builds in memory. The files and set_ must
// therefore describe the same data. Maze numbers start at 1 while the vectors in set_ start at 0,
// so maze n is found at n - 1. Tests that write files do so in a temporary folder of their own and
// can run in any order.
std::string sample(const std::string& name) {
  return std::string(DUNMARROW_SAMPLES) + "/" + name;
}

class SampleSet : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The tests share the result and only read it.
  static void SetUpTestSuite() {
    auto built = tools::build_sample_set();
    ASSERT_TRUE(std::holds_alternative<tools::SampleSet>(built));
    set_ = new tools::SampleSet(std::get<tools::SampleSet>(std::move(built)));
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }

  // Static because gtest makes a new fixture object for each test. The suite owns it from
  // SetUpTestSuite to TearDownTestSuite.
  static tools::SampleSet* set_;
};

tools::SampleSet* SampleSet::set_ = nullptr;

TEST_F(SampleSet, MazesListsEveryRecordWhereTheGeneratorPutIt) {
  auto outcome = run({"mazes", sample("10A.bin"), sample("10B.bin")});
  EXPECT_EQ(outcome.code, chip_check::kExitFound);  // one maze is garbled on purpose
  for (int maze = 1; maze <= 117; ++maze) {
    auto index = static_cast<std::size_t>(maze - 1);
    char record[16];
    std::snprintf(record, sizeof record, "0x%04zx", set_->record_offsets[index]);
    char number[8];
    // The newline and the width of 4 tie the number to the start of a line: 7 is sought as a
    // newline, three blanks, 7 and two blanks, which cannot match inside 17 or 117.
    std::snprintf(number, sizeof number, "\n%4d  ", maze);
    std::size_t at = outcome.out.find(number);
    ASSERT_NE(at, std::string::npos) << maze;
    // at is the newline before the row, so the row starts at at + 1 and stops short of the next
    // newline.
    std::string line = outcome.out.substr(at + 1, outcome.out.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(record), std::string::npos) << line;
    bool garbled = maze == tools::kGarbledMaze;
    EXPECT_NE(line.find(garbled ? "Maze probably garbled." : "Maze not badly mauled."),
              std::string::npos)
        << line;
    // The size is checked only for mazes that decode. A record of 511 bytes must be listed as 500,
    // and the leading blank keeps 1500 from matching.
    if (!garbled) {
      std::string stream = " " + std::to_string(set_->record_sizes[index] - 11) + "  Maze";
      EXPECT_NE(line.find(stream), std::string::npos) << line << " wants" << stream;
    }
  }
  EXPECT_NE(outcome.out.find("117 mazes: 116 decode cleanly, 1 probably garbled\n"),
            std::string::npos);
}

TEST_F(SampleSet, RenderDrawsEachMazeAsDesigned) {
  test_support::TempDir dir;
  auto outcome = run({"render", sample("10A.bin"), sample("10B.bin"), dir.file("out")});
  // The garbled maze makes mazes end with kExitFound, but render must still end with 0 on the same
  // pair.
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  for (int maze : {1, 17, 18, 64, 116}) {
    char name[32];
    std::snprintf(name, sizeof name, "out/maze_%03d.png", maze);
    auto png = chip_check_test::read_png(test_support::read_file(dir.file(name)));
    const level::Cells& cells = set_->levels[static_cast<std::size_t>(maze - 1)].cells;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const level::TilePicture& picture = level::tile_picture(cells[k]);
      // Cells run row by row, 32 to a row, each 16 pixels square. The + 1 skips a band of 16
      // pixels above the maze: cell 33 is column 1 of row 1, so left is 16 and top is 32.
      std::size_t left = 16 * (k % 32);
      std::size_t top = 16 * (k / 32 + 1);
      // The centre pixel and a corner of each cell: enough to tell any two tiles apart here.
      ASSERT_EQ(png.at(left + 8, top + 8), picture[8 * 16 + 8]) << name << " cell " << k;
      // A tile picture is stored by rows of 16, so x = 3, y = 12 is entry 195.
      ASSERT_EQ(png.at(left + 3, top + 12), picture[12 * 16 + 3]) << name << " cell " << k;
    }
  }
}

// Zero-padded to three digits, so 7 gives maze_007.lvl. Both extract tests rely on this being the
// name that extract writes.
std::string level_name(int maze) {
  char name[16];
  std::snprintf(name, sizeof name, "maze_%03d.lvl", maze);
  return name;
}

// CHIP_DIG's own dialogue, run in process, for each of the 117 mazes.
TEST_F(SampleSet, ExtractWritesWhatChipDigWritesMazeByMaze) {
  test_support::TempDir dir;
  auto outcome = run({"extract", sample("10A.bin"), sample("10B.bin"), dir.file("out")});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_NE(outcome.out.find(dir.file("out") + ": 117 level files, 1 of them probably garbled\n"),
            std::string::npos)
      << outcome.out;
  for (int maze = 1; maze <= 117; ++maze) {
    // One answer per line in the order of the prompts: the two images, the output, the maze
    // number. dug.lvl is written anew in each round, so it must be compared before the next.
    std::istringstream answers(sample("10A.bin") + "\n" + sample("10B.bin") + "\n" +
                               dir.file("dug.lvl") + "\n" + std::to_string(maze) + "\n");
    std::ostringstream dialogue;
    ASSERT_EQ(maze_extractor::chip_dig(answers, dialogue), 0) << dialogue.str();
    ASSERT_TRUE(test_support::read_file(dir.file("out/" + level_name(maze))) ==
                test_support::read_file(dir.file("dug.lvl")))
        << maze;
  }
}

// A set built by CHIP_MAKE over the sample 10A/10B: mazes 1 to 3 come from 5A/5B as their
// level files, byte for byte, the rest from 10A/10B as before.
TEST_F(SampleSet, ExtractReadsAChipMakeSetBackInTheFourImageForm) {
  test_support::TempDir dir;
  std::vector<test_support::Bytes> levels;
  // These are indexes, so the levels are those of mazes 61, 71 and 81. They become mazes 1 to 3 of
  // the new set.
  for (std::size_t maze : {60u, 70u, 80u}) {
    auto file = level::serialize_level(set_->levels[maze]);
    levels.emplace_back(file.begin(), file.end());
  }
  auto chips = chip_check_test::maze_chips(levels);
  // The directory patch is told how many mazes, here 3, the extra pair supplies.
  auto program = chip_check_test::write_pair(
      dir, maze_builder::copy_with_directory_patch(set_->program, levels.size()), "10A", "10B");
  auto outcome = run({"extract", program[0], program[1], dir.write("5A", chips.a),
                      dir.write("5B", chips.b), dir.file("set")});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  // The two-image run gives the reference for mazes 4 to 117.
  ASSERT_EQ(run({"extract", sample("10A.bin"), sample("10B.bin"), dir.file("old")}).code, 0);
  for (int maze = 1; maze <= 117; ++maze) {
    test_support::Bytes got = test_support::read_file(dir.file("set/" + level_name(maze)));
    // One arm is an existing object and the other a temporary, so the conditional yields a
    // temporary copy. Binding it to a const reference keeps it alive to the end of the round.
    const test_support::Bytes& want =
        maze <= 3 ? levels[static_cast<std::size_t>(maze - 1)]
                  : test_support::read_file(dir.file("old/" + level_name(maze)));
    ASSERT_TRUE(got == want) << maze;
  }
}

TEST_F(SampleSet, ItsLevelFilesHaveNoWarnings) {
  auto outcome = run({"lint", sample("maze001.lvl"), sample("maze002.lvl"), sample("maze003.lvl")});
  EXPECT_EQ(outcome.code, 0) << outcome.out;
  EXPECT_EQ(outcome.out, "0 warnings in 0 of 3 files\n");
}

TEST_F(SampleSet, APatchOfTheHeroPairRoundTrips) {
  test_support::TempDir dir;
  test_support::Bytes tweaked = test_support::read_file(sample("6A.bin"));
  // XOR with 0x0F flips the low four bits, so each of these 24 bytes is sure to change: 0x5A
  // becomes 0x55.
  for (std::size_t at = 0x100; at < 0x118; ++at)
    tweaked[at] ^= 0x0F;
  std::string modified = dir.write("6A-new.bin", tweaked);
  ASSERT_EQ(run({"bps", "create", sample("6A.bin"), modified, dir.file("p.bps")}).code, 0);
  ASSERT_EQ(run({"bps", "apply", sample("6A.bin"), dir.file("p.bps"), dir.file("o.bin")}).code, 0);
  EXPECT_TRUE(test_support::read_file(dir.file("o.bin")) == tweaked);
  // The patch was made from 6A, so 6B is the wrong source. It must be refused before an output
  // file appears.
  auto wrong = run({"bps", "apply", sample("6B.bin"), dir.file("p.bps"), dir.file("w.bin")});
  EXPECT_EQ(wrong.code, chip_check::kExitPatchRefused);
  EXPECT_FALSE(std::filesystem::exists(dir.file("w.bin")));
}

}  // namespace
