// Patches of what CHIP_MAKE changes in 10A, 10B and 5A: applied they give its outputs byte for
// byte, and they stay small.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "maze_builder/chip_make.h"
#include "rom_common/rom_pair.h"
#include "tests/chip_check/fixtures.h"
#include "tests/rom_common/bps_round_trip.h"

namespace {

using rom_common_test::RoundTrip;
using test_support::Bytes;

std::vector<RoundTrip> round_trips() {
  std::vector<RoundTrip> cases;
  // A CHIP_MAKE run: 10A before and after its directory patch, and 5A before and after one
  // more level was added.
  rom::RomPair program(rom::kProgramChipSize);
  for (std::size_t i = 0; i < program.size(); ++i) {
    program.set_byte(i, static_cast<std::uint8_t>(i * 13 + 7));
  }
  Bytes old_a, old_b, new_a, new_b;
  rom::write_rom_pair(program, old_a, old_b);
  rom::write_rom_pair(maze_builder::copy_with_directory_patch(program, 6), new_a, new_b);
  cases.push_back({"chip_make_10a", old_a, new_a, 64});
  cases.push_back({"chip_make_10b", old_b, new_b, 64});

  using chip_check_test::patterned_level;
  auto before = chip_check_test::maze_chips({patterned_level(1), patterned_level(2)});
  auto after =
      chip_check_test::maze_chips({patterned_level(1), patterned_level(2), patterned_level(3, 11)});
  // The new level's 1003 bytes, half in each chip, mostly repeat with its period of 64
  // cells; the upper half repeats the lower.
  cases.push_back({"chip_make_5a", before.a, after.a, 400});
  return cases;
}

class BpsRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BpsRoundTrip, ApplyingTheCreatedPatchGivesTheTargetByteForByte) {
  rom_common_test::expect_round_trip(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Samples, BpsRoundTrip, ::testing::ValuesIn(round_trips()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
