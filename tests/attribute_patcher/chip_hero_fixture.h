// A folder with a source 6A/6B pair, attribute files for it, and the seam that runs CHIP_HERO:
// ChipHeroRun::run, in process or the built program as the test's parameter says, so one
// table of cases checks both.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "attribute_patcher/chip_hero.h"
#include "tests/rom_common/hero_chips.h"
#include "tests/support/run_both_ways.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace chip_hero_test {

using test_support::Bytes;
using test_support::TempDir;

using rom_common_test::Changes;
using rom_common_test::expect_only_changes;
using rom_common_test::kChip;

// An attribute file with "no choice" (255) everywhere but the given bytes.
inline Bytes attribute_file(const Changes& choices, std::size_t length = 24) {
  Bytes bytes(length, 255);
  for (auto [byte, value] : choices)
    bytes.at(byte) = value;
  return bytes;
}

struct Outcome {
  int code;
  std::string out;
};

// Runs CHIP_HERO the way the test parameter names.
class ChipHeroRun : public ::testing::TestWithParam<test_support::Way> {
 protected:
  // One run fed `input` whole; the built program runs in dir_.
  Outcome run_input(const std::string& input) {
    auto r =
        test_support::run_one_way(GetParam(), patcher::chip_hero, "CHIP_HERO", input, dir_.path());
    return {r.exit_code, r.out};
  }

  // One run fed the answers, each ended by a line end.
  Outcome run(const std::vector<std::string>& answers) {
    std::string input;
    for (const auto& answer : answers)
      input += answer + "\n";
    return run_input(input);
  }

  // The usual five answers, with the attribute file written first.
  Outcome run_with(const Bytes& attributes) {
    dir_.write("hero.atr", attributes);
    return run({a_, b_, dir_.file("hero.atr"), new_a(), new_b()});
  }

  std::string new_a() const { return dir_.file("new6a.bin"); }
  std::string new_b() const { return dir_.file("new6b.bin"); }

  // The file holds the source with exactly the given bytes changed.
  static void expect_image(const std::string& path, const Bytes& source, const Changes& changes) {
    expect_only_changes(source, test_support::read_file(path), changes, path);
  }

  TempDir dir_;
  Bytes source_a_ = test_support::pattern(kChip, 0x41, 2);
  Bytes source_b_ = test_support::pattern(kChip, 0x53, 2);
  std::string a_ = dir_.write("6a.bin", source_a_);
  std::string b_ = dir_.write("6b.bin", source_b_);
};

}  // namespace chip_hero_test
