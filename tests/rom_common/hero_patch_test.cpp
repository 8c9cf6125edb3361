/*
 * Checks which bytes rom::patch_hero_chips writes into a pair of chip images for a given attribute
 * file, and that it leaves the rest alone. Each test starts from a file of 255s, or fills in all
 * 24 bytes, and lists the offsets and values it expects in each chip. expect_patch then patches
 * fresh copies and compares every byte of both.
 */
#include "rom_common/hero_patch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/rom_common/hero_chips.h"
#include "tests/support/temp_dir.h"

namespace {

using attributes::AttributeFile;
using test_support::Bytes;

using rom_common_test::Changes;
using rom_common_test::kChip;

// 255 stands for no choice in the speed bytes and in the shot powers alike, so a test sees only
// the writes caused by the bytes it sets afterwards.
AttributeFile no_choice() {
  AttributeFile file;
  file.fill(255);
  return file;
}

class HeroPatch : public ::testing::Test {
 protected:
  // Patches copies of two sources that differ from each other at every offset, then checks that
  // exactly the listed bytes hold the listed values.
  void expect_patch(const AttributeFile& file, const Changes& in_a, const Changes& in_b) {
    // Patching copies leaves the fixture's sources untouched, so they serve as the reference and
    // one test can call this many times.
    Bytes a = source_a_;
    Bytes b = source_b_;
    rom::patch_hero_chips(file, rom::HeroChip(a.data(), kChip), rom::HeroChip(b.data(), kChip));
    rom_common_test::expect_only_changes(source_a_, a, in_a, "6A");
    rom_common_test::expect_only_changes(source_b_, b, in_b, "6B");
  }

  // Odd values nowhere near the table codes, so a write of 0, 1 or 0x80 always shows.
  Bytes source_a_ = test_support::pattern(kChip, 0x41, 2);
  Bytes source_b_ = test_support::pattern(kChip, 0x53, 2);
};

TEST_F(HeroPatch, EverySpeedChoiceInEveryEntry) {
  struct Code {
    std::uint8_t first_a, first_b, second_a, second_b;
  };
  // Slug, Slow, Moderate, Fast, Fastest, Thiefly, Dizzy, Insane.
  const Code codes[8] = {
      {0x00, 0x80, 0x00, 0x00}, {0x00, 0x80, 0x00, 0x01}, {0x00, 0x80, 0x00, 0x03},
      {0x01, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x01}, {0x02, 0x00, 0x00, 0x00},
      {0x04, 0x00, 0x00, 0x00}, {0x08, 0x00, 0x00, 0x00},
  };
  for (std::uint8_t choice = 0; choice < 8; ++choice) {
    for (std::size_t entry = 0; entry < 8; ++entry) {
      SCOPED_TRACE("choice " + std::to_string(choice) + ", entry " + std::to_string(entry));
      AttributeFile file = no_choice();
      file[entry] = choice;
      const Code& c = codes[choice];
      // Each speed sets one byte in a table at 84 to 91 and one at 92 to 99, in both chips. Choice
      // 1 for entry 2 expects 0x00 at 86 and 94 in 6A, and 0x80 at 86 and 0x01 at 94 in 6B.
      expect_patch(file, {{84 + entry, c.first_a}, {92 + entry, c.second_a}},
                   {{84 + entry, c.first_b}, {92 + entry, c.second_b}});
    }
  }
}

TEST_F(HeroPatch, SpeedValuesOf8AndAboveChangeNothing) {
  for (int value : {8, 9, 100, 254, 255}) {
    SCOPED_TRACE(value);
    AttributeFile file = no_choice();
    for (std::size_t e = 0; e < 8; ++e)
      file[e] = static_cast<std::uint8_t>(value);
    expect_patch(file, {}, {});
  }
}

TEST_F(HeroPatch, ArmorBytesAreNeverUsed) {
  AttributeFile file = no_choice();
  // Gives these bytes the values 0 to 7, which would be valid as speeds, so reading them as such
  // would show up as a write.
  for (std::size_t n = 8; n < 16; ++n)
    file[n] = static_cast<std::uint8_t>(n - 8);
  expect_patch(file, {}, {});
}

TEST_F(HeroPatch, ShotPowerValuesInEveryRowAndChip) {
  struct Row {
    std::size_t byte_a, byte_b, level, half_step;
  };
  const Row rows[] = {
      {16, 17, 2907, 2913},
      {18, 19, 2908, 2914},
      {20, 21, 2911, 2917},
      {22, 23, 2912, 2918},
  };
  struct Value {
    std::uint8_t v, level, half_step;
  };
  // The level is the value halved and the half step is its remainder: 9 gives 4 and 1. 254 is
  // still a real value and gives 127 and 0.
  const Value values[] = {
      {0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 2, 0},
      {5, 2, 1}, {6, 3, 0}, {7, 3, 1}, {9, 4, 1}, {254, 127, 0},
  };
  for (const Row& row : rows) {
    for (const Value& value : values) {
      SCOPED_TRACE("row at " + std::to_string(row.level) + ", value " + std::to_string(value.v));
      Changes patched = {{row.level, value.level}, {row.half_step, value.half_step}};
      AttributeFile to_a = no_choice();
      to_a[row.byte_a] = value.v;
      expect_patch(to_a, patched, {});
      AttributeFile to_b = no_choice();
      to_b[row.byte_b] = value.v;
      expect_patch(to_b, {}, patched);
    }
  }
}

// With every table written at once, the bytes between them (2909, 2910, 2915, 2916) and every
// other byte still hold their source values.
TEST_F(HeroPatch, EveryAttributeAtOnceTouchesOnlyTheTables) {
  // Neighbouring shot power bytes go to different chips: byte 16 holds 1 and puts 0 and 1 at 2907
  // and 2913 in 6A, while byte 17 holds 2 and puts 1 and 0 there in 6B.
  AttributeFile file = {
      7, 6, 5, 4, 3, 2, 1, 0,  // speeds
      0, 1, 2, 3, 4, 5, 6, 0,  // armor
      1, 2, 3, 4, 5, 6, 0, 1,  // shot powers
  };
  Changes a = {
      {84, 0x08}, {85, 0x04}, {86, 0x02}, {87, 0x01}, {88, 0x01}, {89, 0x00},
      {90, 0x00}, {91, 0x00}, {92, 0x00}, {93, 0x00}, {94, 0x00}, {95, 0x00},
      {96, 0x00}, {97, 0x00}, {98, 0x00}, {99, 0x00}, {2907, 0},  {2913, 1},
      {2908, 1},  {2914, 1},  {2911, 2},  {2917, 1},  {2912, 0},  {2918, 0},
  };
  Changes b = {
      {84, 0x00}, {85, 0x00}, {86, 0x00}, {87, 0x00}, {88, 0x00}, {89, 0x80},
      {90, 0x80}, {91, 0x80}, {92, 0x00}, {93, 0x00}, {94, 0x00}, {95, 0x01},
      {96, 0x00}, {97, 0x03}, {98, 0x01}, {99, 0x00}, {2907, 1},  {2913, 0},
      {2908, 2},  {2914, 0},  {2911, 3},  {2917, 0},  {2912, 0},  {2918, 1},
  };
  expect_patch(file, a, b);
}

}  // namespace
