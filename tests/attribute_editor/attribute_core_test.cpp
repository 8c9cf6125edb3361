#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "attribute_editor/core/attribute_file.h"
#include "attribute_editor/core/choices.h"

namespace {

using attributes::AttributeFile;
using attributes::kAttributeBoxes;
using attributes::NoChoice;

std::uint8_t position_of(std::span<const std::string_view> list, std::string_view item) {
  auto it = std::find(list.begin(), list.end(), item);
  EXPECT_NE(it, list.end()) << item;
  return static_cast<std::uint8_t>(it - list.begin());
}

// Choosing an item by its name in a box saves the file byte that item stands for, and a file
// holding that byte shows the same item again: for every item of each of the three lists.
TEST(ChoiceLists, ChoosingAnItemByNameSavesItsByteAndReadsBack) {
  struct Case {
    std::size_t box;                      // attribute file byte
    std::vector<std::string_view> names;  // the item that byte 0, 1, 2 ... stands for
  };
  const Case cases[] = {
      {0, {"Slug", "Slow", "Moderate", "Fast", "Fastest", "Thiefly", "Dizzy", "Insane"}},
      {7, {"Slug", "Slow", "Moderate", "Fast", "Fastest", "Thiefly", "Dizzy", "Insane"}},
      {9, {"0%", "10%", "20%", "30%", "40%", "50%", "100%"}},
      {16, {"None", "None to One", "One", "One to Two", "Two", "Two to Three", "Three"}},
      {23, {"None", "None to One", "One", "One to Two", "Two", "Two to Three", "Three"}},
  };
  for (const Case& c : cases) {
    const auto& list = kAttributeBoxes[c.box].items;
    SCOPED_TRACE(kAttributeBoxes[c.box].caption);
    EXPECT_EQ(list.size(), c.names.size()) << "the list holds other items";
    for (std::size_t value = 0; value < c.names.size(); ++value) {
      std::array<int, 24> positions;
      positions.fill(-1);
      positions[c.box] = position_of(list, c.names[value]);
      AttributeFile saved = attributes::attribute_file_from_selection(positions);
      EXPECT_EQ(saved[c.box], value) << c.names[value];
      AttributeFile read = attributes::parse_attribute_file(saved);
      ASSERT_LT(read[c.box], list.size()) << c.names[value];
      EXPECT_EQ(list[read[c.box]], c.names[value]);
    }
  }
}

// The boxes follow one layout: byte n is hero n % 4 in group n / 4; groups alternate plain and
// extra (left and right column) through speed, armor and shot power (the three rows). Checking
// each row against that rule catches a swapped or mistyped row without copying the table.
TEST(AttributeBoxes, EveryByteFollowsTheLayout) {
  const std::array<std::string, 4> heroes = {"Verivod", "Valkyrie", "Wizard", "Elf"};
  const std::array<std::string, 3> attribute = {"Speed", "Armor", "Shot Power"};
  const std::array<std::span<const std::string_view>, 3> lists = {
      attributes::kSpeedItems, attributes::kArmorItems, attributes::kShotPowerItems};
  const std::array<int, 2> hero_left = {20, 460};
  const std::array<int, 2> hero_top = {25, 150};

  for (std::size_t n = 0; n < kAttributeBoxes.size(); ++n) {
    const auto& box = kAttributeBoxes[n];
    std::size_t hero = n % 4;
    std::size_t kind = n / 8;
    bool extra = (n / 4) % 2 == 1;
    SCOPED_TRACE("byte " + std::to_string(n));

    EXPECT_EQ(box.combo_box, static_cast<int>(n) + 1);
    std::string caption = heroes[hero] + " " + (extra ? "Extra " : "") + attribute[kind];
    if (n == 16)
      caption = "Verivod  Shot Power";  // the one caption with two spaces
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.items.data(), lists[kind].data());
    EXPECT_EQ(box.items.size(), lists[kind].size());
    EXPECT_EQ(box.enabled, kind != 1);
    EXPECT_EQ(box.left, hero_left[hero % 2] + (extra ? 200 : 0));
    EXPECT_EQ(box.top, hero_top[hero / 2] + 25 * static_cast<int>(kind));
  }
}

TEST(AttributeBoxes, NoTwoBoxesOverlap) {
  for (std::size_t i = 0; i < kAttributeBoxes.size(); ++i) {
    for (std::size_t j = i + 1; j < kAttributeBoxes.size(); ++j) {
      const auto& p = kAttributeBoxes[i];
      const auto& q = kAttributeBoxes[j];
      bool apart =
          p.left + attributes::kBoxWidth <= q.left || q.left + attributes::kBoxWidth <= p.left ||
          p.top + attributes::kBoxHeight <= q.top || q.top + attributes::kBoxHeight <= p.top;
      EXPECT_TRUE(apart) << "ComboBox" << p.combo_box << " and ComboBox" << q.combo_box;
    }
  }
}

std::array<int, 24> nothing_selected() {
  std::array<int, 24> positions;
  positions.fill(-1);
  return positions;
}

TEST(AttributeFileFromSelection, NothingSelectedIsAllNoChoice) {
  AttributeFile file = attributes::attribute_file_from_selection(nothing_selected());
  for (std::uint8_t b : file)
    EXPECT_EQ(b, 255);
}

TEST(AttributeFileFromSelection, VerivodInsaneAndElfExtraTwoToThree) {
  std::array<int, 24> positions = nothing_selected();
  positions[0] = position_of(kAttributeBoxes[0].items, "Insane");
  positions[23] = position_of(kAttributeBoxes[23].items, "Two to Three");
  AttributeFile file = attributes::attribute_file_from_selection(positions);
  AttributeFile expected;
  expected.fill(255);
  expected[0] = 7;
  expected[23] = 5;
  EXPECT_EQ(file, expected);
}

TEST(AttributeFileFromSelection, KeepsTheLow8BitsOfEachPosition) {
  struct Case {
    int position;
    int byte;
  };
  for (Case c :
       {Case{-1, 255}, {0, 0}, {6, 6}, {7, 7}, {254, 254}, {256, 0}, {300, 44}, {-2, 254}}) {
    std::array<int, 24> positions = nothing_selected();
    positions[13] = c.position;
    AttributeFile file = attributes::attribute_file_from_selection(positions);
    EXPECT_EQ(file[13], c.byte) << c.position;
    EXPECT_EQ(file[12], NoChoice);
    EXPECT_EQ(file[14], NoChoice);
  }
}

TEST(ParseAttributeFile, ShortFilesArePaddedWithNoChoiceAndLongOnesCut) {
  struct Case {
    std::size_t length;
    std::size_t kept;
  };
  for (Case c : {Case{0, 0}, {1, 1}, {10, 10}, {23, 23}, {24, 24}, {25, 24}, {100, 24}}) {
    std::vector<std::uint8_t> bytes(c.length);
    for (std::size_t i = 0; i < c.length; ++i)
      bytes[i] = static_cast<std::uint8_t>(i + 1);
    AttributeFile file = attributes::parse_attribute_file(bytes);
    for (std::size_t i = 0; i < file.size(); ++i) {
      EXPECT_EQ(file[i], i < c.kept ? i + 1 : 255) << "length " << c.length << ", byte " << i;
    }
  }
}

}  // namespace
