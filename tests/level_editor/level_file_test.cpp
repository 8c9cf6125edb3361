/*
 * Pins down the byte layout of a level file: an 11-byte header followed by the cells. A numbered
 * file goes through parsing and serializing, then the tables of header bits and nibbles are
 * checked against bytes written by hand. The bit tests build on each other: one shows that no
 * check box is missing, the next fixes which bit each box stands for, and the later ones rely on
 * that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "level_editor/core/header_bits.h"
#include "level_editor/core/level.h"
#include "level_editor/core/tiles.h"

namespace {

using level::LevelFile;

LevelFile numbered_file() {
  LevelFile bytes{};
  // 13 is odd, so the values repeat after 256 bytes and no sooner, and a byte that slips by a few
  // places no longer matches. Byte 11 is 148 and byte 1002 is 231.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return bytes;
}

TEST(LevelFile, ParseAndSerializeKeepEveryByte) {
  LevelFile bytes = numbered_file();
  level::Level lvl = level::parse_level(bytes);
  EXPECT_EQ(lvl.header.bytes[0], bytes[0]);
  EXPECT_EQ(lvl.header.bytes[10], bytes[10]);
  EXPECT_EQ(lvl.cells[0], bytes[11]);      // row 1, column 0
  EXPECT_EQ(lvl.cells[991], bytes[1002]);  // row 31, column 31
  EXPECT_EQ(level::serialize_level(lvl), bytes);
}

TEST(LevelFile, EditorCellTurnsCodesAbove63IntoFloor) {
  struct Case {
    int byte;
    int held;
  };
  for (Case c : {Case{0, 0}, {2, 2}, {63, 63}, {64, 0}, {200, 0}, {255, 0}}) {
    EXPECT_EQ(level::editor_cell(static_cast<std::uint8_t>(c.byte)), c.held) << c.byte;
  }
}

TEST(HeaderBits, EveryCheckBoxAndEveryBitOfBytes0To4Once) {
  std::set<int> boxes;
  std::set<std::pair<int, int>> bits;
  for (const auto& field : level::kHeaderBits) {
    boxes.insert(field.check_box);
    bits.insert({field.byte, field.bit});
  }
  // Forty different numbers between 1 and 40 leave no gap, so size, lowest and highest together
  // show that no box is missing.
  EXPECT_EQ(boxes.size(), 40u);
  EXPECT_EQ(*boxes.begin(), 1);
  EXPECT_EQ(*boxes.rbegin(), 40);
  EXPECT_EQ(bits.size(), 40u);
}

// The check boxes that the editor's Load sets from each byte, bit 7 first.
TEST(HeaderBits, FileOrderGivesTheBoxesOfEachByte) {
  const std::vector<std::vector<int>> expected = {
      {10, 11, 12, 13, 14, 15, 16, 17}, {6, 18, 19, 20, 21, 22, 23, 24},
      {5, 25, 26, 27, 28, 29, 30, 31},  {32, 8, 33, 34, 35, 36, 37, 38},
      {9, 7, 3, 4, 39, 40, 1, 2},
  };
  for (int byte = 0; byte < 5; ++byte) {
    std::vector<int> boxes;
    // One above the highest bit, so that bit 7 passes the first comparison; each later entry of
    // the byte must then have a lower bit.
    int last_bit = 8;
    for (const auto& field : level::kHeaderBits) {
      if (field.byte != byte)
        continue;
      EXPECT_LT(field.bit, last_bit);
      last_bit = field.bit;
      boxes.push_back(field.check_box);
    }
    EXPECT_EQ(boxes, expected[static_cast<std::size_t>(byte)]) << "byte " << byte;
  }
}

TEST(HeaderBits, Byte0x81ChecksTheBoxesLabelled07And00) {
  level::LevelHeader header;
  // Bits 7 and 0, which by the order above are boxes 10 and 17.
  header.bytes[0] = 0x81;
  std::vector<std::string_view> checked;
  for (const auto& field : level::kHeaderBits) {
    if (level::header_bit(header, field))
      checked.push_back(field.label);
  }
  EXPECT_EQ(checked, (std::vector<std::string_view>{"07", "00"}));

  level::LevelHeader rebuilt;
  for (const auto& field : level::kHeaderBits) {
    level::set_header_bit(rebuilt, field, level::header_bit(header, field));
  }
  EXPECT_EQ(rebuilt, header);
}

TEST(HeaderBits, SettingOneBitLeavesTheOthers) {
  level::LevelHeader header;
  header.bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
  const auto& stun = *std::find_if(level::kHeaderBits.begin(), level::kHeaderBits.end(),
                                   [](const auto& f) { return f.check_box == 1; });
  level::set_header_bit(header, stun, false);
  // Box 1 is seventh in byte 4's list, which makes it bit 1: 0xFF without 0x02 is 0xFD.
  EXPECT_EQ(header.bytes[4], 0xFD);
  EXPECT_EQ(header.bytes[3], 0xFF);
}

TEST(NibbleFields, WallValueSitsInTheLowFourBits) {
  level::LevelHeader header;
  header.bytes[5] = 0x3A;
  header.bytes[6] = 0xC5;
  EXPECT_EQ(level::nibble(header, level::kNibbleFields[0]), 10);  // Wall Pattern
  EXPECT_EQ(level::nibble(header, level::kNibbleFields[1]), 3);   // Floor Pattern
  EXPECT_EQ(level::nibble(header, level::kNibbleFields[2]), 5);   // Wall Color
  EXPECT_EQ(level::nibble(header, level::kNibbleFields[3]), 12);  // Floor Color

  level::LevelHeader rebuilt;
  // Fields 0 and 1 share byte 5, so the second write must keep the low half: 0x0A becomes 0x3A.
  level::set_nibble(rebuilt, level::kNibbleFields[0], 10);
  level::set_nibble(rebuilt, level::kNibbleFields[1], 3);
  level::set_nibble(rebuilt, level::kNibbleFields[2], 5);
  level::set_nibble(rebuilt, level::kNibbleFields[3], 12);
  EXPECT_EQ(rebuilt.bytes[5], 0x3A);
  EXPECT_EQ(rebuilt.bytes[6], 0xC5);
}

}  // namespace
