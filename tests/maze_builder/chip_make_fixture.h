// A folder with a source 10A/10B pair and level files, and the answers that drive CHIP_MAKE
// through it. run() is the seam: in process or the built program (ChipMakeBothWays takes the
// way as its test parameter).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "maze_builder/chip_make.h"
#include "rom_common/rom_pair.h"
#include "rom_console/console.h"
#include "tests/maze_builder/level_fixture.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_both_ways.h"
#include "tests/support/temp_dir.h"

namespace maze_builder_test {

// The dialogue's texts, from their one copy.
using test_support::chip_make_text::banner;
using test_support::chip_make_text::dialogue_to_levels;
using test_support::chip_make_text::kCountPrompt;
using test_support::chip_make_text::kLevelPrompt;
using test_support::chip_make_text::rest_of_dialogue;

struct Outcome {
  int code;
  std::string out;
};

class ChipMakeRun : public ::testing::Test {
 protected:
  ChipMakeRun()
      : source_a_(test_support::pattern(rom::kProgramChipSize, 11, 5)),
        source_b_(test_support::pattern(rom::kProgramChipSize, 200, 3)) {
    dir_.write("10A.bin", source_a_);
    dir_.write("10B.bin", source_b_);
  }

  virtual Outcome run(const std::string& input) = 0;

  std::string source_10a() const { return dir_.file("10A.bin"); }
  std::string source_10b() const { return dir_.file("10B.bin"); }
  std::string new_10a() const { return dir_.file("new10A.bin"); }
  std::string new_10b() const { return dir_.file("new10B.bin"); }
  std::string new_5a() const { return dir_.file("new5A.bin"); }
  std::string new_5b() const { return dir_.file("new5B.bin"); }

  // level0.lvl ... each holding level_bytes(k).
  std::vector<std::string> write_levels(std::size_t n) const {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < n; ++k) {
      names.push_back(
          dir_.write("level" + std::to_string(k) + ".lvl", level_bytes(static_cast<unsigned>(k))));
    }
    return names;
  }

  // Every answer after the count, in the order the dialogue asks.
  std::string answers(const std::vector<std::string>& levels) const {
    std::string text =
        source_10a() + "\n" + source_10b() + "\n" + new_10a() + "\n" + new_10b() + "\n";
    for (const auto& level : levels)
      text += level + "\n";
    return text + new_5a() + "\n" + new_5b() + "\n";
  }

  void remove_outputs() const {
    for (const auto& name : {new_10a(), new_10b(), new_5a(), new_5b()}) {
      std::filesystem::remove(name);
    }
  }

  // The folder's entries when nothing has been written: the source pair and the extras.
  std::vector<std::string> inputs_only(std::vector<std::string> extra = {}) const {
    extra.push_back("10A.bin");
    extra.push_back("10B.bin");
    std::sort(extra.begin(), extra.end());
    return extra;
  }

  rom::RomPair source_pair() const { return rom::RomPair::from_chips(source_a_, source_b_); }

  // The new 10A/10B as one pair; each file must be one chip long.
  rom::RomPair new_program() const {
    test_support::Bytes a = test_support::read_file(new_10a());
    test_support::Bytes b = test_support::read_file(new_10b());
    EXPECT_EQ(a.size(), rom::kProgramChipSize);
    EXPECT_EQ(b.size(), rom::kProgramChipSize);
    a.resize(rom::kProgramChipSize);
    b.resize(rom::kProgramChipSize);
    return rom::RomPair::from_chips(a, b);
  }

  // The 5A/5B image; each file must be the chip image twice.
  rom::RomPair maze_pair() const {
    test_support::Bytes a = test_support::read_file(new_5a());
    test_support::Bytes b = test_support::read_file(new_5b());
    for (test_support::Bytes* chip : {&a, &b}) {
      EXPECT_EQ(chip->size(), 2 * rom::kMazeChipSize);
      chip->resize(2 * rom::kMazeChipSize);
      EXPECT_TRUE(std::equal(chip->begin(), chip->begin() + rom::kMazeChipSize,
                             chip->begin() + rom::kMazeChipSize))
          << "the two halves of a maze chip differ";
      chip->resize(rom::kMazeChipSize);
    }
    return rom::RomPair::from_chips(a, b);
  }

  test_support::TempDir dir_;
  test_support::Bytes source_a_;
  test_support::Bytes source_b_;
};

// Runs CHIP_MAKE the way the test parameter names, so one table of cases checks both.
class ChipMakeBothWays : public ChipMakeRun,
                         public ::testing::WithParamInterface<test_support::Way> {
 protected:
  Outcome run(const std::string& input) override {
    auto r = test_support::run_one_way(GetParam(), maze_builder::chip_make, "CHIP_MAKE", input,
                                       dir_.path());
    return {r.exit_code, r.out};
  }
};

}  // namespace maze_builder_test
