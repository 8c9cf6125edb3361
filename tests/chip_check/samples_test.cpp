// CHIP_CHECK on the sample ROM set made at build time, against what its generator meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "tests/chip_check/fixtures.h"
#include "tests/chip_check/png_reader.h"
#include "tools/sample_set.h"

namespace {

using chip_check_test::run;

std::string sample(const std::string& name) {
  return std::string(DUNMARROW_SAMPLES) + "/" + name;
}

class SampleSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto built = tools::build_sample_set();
    ASSERT_TRUE(std::holds_alternative<tools::SampleSet>(built));
    set_ = new tools::SampleSet(std::get<tools::SampleSet>(std::move(built)));
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }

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
    std::snprintf(number, sizeof number, "\n%4d  ", maze);
    std::size_t at = outcome.out.find(number);
    ASSERT_NE(at, std::string::npos) << maze;
    std::string line = outcome.out.substr(at + 1, outcome.out.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(record), std::string::npos) << line;
    bool garbled = maze == tools::kGarbledMaze;
    EXPECT_NE(line.find(garbled ? "Maze probably garbled." : "Maze not badly mauled."),
              std::string::npos)
        << line;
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
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  for (int maze : {1, 17, 18, 64, 116}) {
    char name[32];
    std::snprintf(name, sizeof name, "out/maze_%03d.png", maze);
    auto png = chip_check_test::read_png(test_support::read_file(dir.file(name)));
    const level::Cells& cells = set_->levels[static_cast<std::size_t>(maze - 1)].cells;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const level::TilePicture& picture = level::tile_picture(cells[k]);
      std::size_t left = 16 * (k % 32);
      std::size_t top = 16 * (k / 32 + 1);
      // The centre pixel and a corner of each cell: enough to tell any two tiles apart here.
      ASSERT_EQ(png.at(left + 8, top + 8), picture[8 * 16 + 8]) << name << " cell " << k;
      ASSERT_EQ(png.at(left + 3, top + 12), picture[12 * 16 + 3]) << name << " cell " << k;
    }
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
  for (std::size_t at = 0x100; at < 0x118; ++at)
    tweaked[at] ^= 0x0F;
  std::string modified = dir.write("6A-new.bin", tweaked);
  ASSERT_EQ(run({"bps", "create", sample("6A.bin"), modified, dir.file("p.bps")}).code, 0);
  ASSERT_EQ(run({"bps", "apply", sample("6A.bin"), dir.file("p.bps"), dir.file("o.bin")}).code, 0);
  EXPECT_TRUE(test_support::read_file(dir.file("o.bin")) == tweaked);
  auto wrong = run({"bps", "apply", sample("6B.bin"), dir.file("p.bps"), dir.file("w.bin")});
  EXPECT_EQ(wrong.code, chip_check::kExitPatchRefused);
  EXPECT_FALSE(std::filesystem::exists(dir.file("w.bin")));
}

}  // namespace
