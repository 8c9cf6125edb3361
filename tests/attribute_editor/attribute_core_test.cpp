/*
 * Checks the rules that tie 24 combo boxes to the 24 bytes of an attribute file. A selection is an
 * array of 24 list positions, one per byte, with -1 for nothing chosen; it is turned into file
 * bytes, and file bytes are parsed back or examined for faults. The table of boxes is tested by
 * itself for captions, lists and placement. Expected values are mostly spelled out here, so a
 * mistake in the shared tables can't confirm itself. The tests share no changing state and may run
 * in any order.
 */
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

// A missing item is reported without ending the test, since a fatal assertion can't be used in a
// function that returns a value. The result is then the list's length, one past its last position.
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
    // Looking each name up finds missing or moved items, but only the size shows an item added at
    // the end.
    EXPECT_EQ(list.size(), c.names.size()) << "the list holds other items";
    for (std::size_t value = 0; value < c.names.size(); ++value) {
      std::array<int, 24> positions;
      // Every other box is left at -1, so the byte under test comes from this one choice.
      positions.fill(-1);
      positions[c.box] = position_of(list, c.names[value]);
      AttributeFile saved = attributes::attribute_file_from_selection(positions);
      EXPECT_EQ(saved[c.box], value) << c.names[value];
      AttributeFile read = attributes::parse_attribute_file(saved);
      // Stops the test here if the byte is no position of the list, because the next line indexes
      // the list with it.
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
    // Two groups of four, plain and extra, share one attribute. Byte 14, for example, has hero 2,
    // kind 1 and group 3, which is odd, so its caption is "Wizard Extra Armor".
    std::size_t kind = n / 8;
    bool extra = (n / 4) % 2 == 1;
    SCOPED_TRACE("byte " + std::to_string(n));

    EXPECT_EQ(box.combo_box, static_cast<int>(n) + 1);
    std::string caption = heroes[hero] + " " + (extra ? "Extra " : "") + attribute[kind];
    if (n == 16)
      caption = "Verivod  Shot Power";  // the one caption with two spaces
    EXPECT_EQ(box.caption, caption);
    // Compares addresses, not contents: the box must refer to the shared list itself, and an equal
    // copy would fail.
    EXPECT_EQ(box.items.data(), lists[kind].data());
    EXPECT_EQ(box.items.size(), lists[kind].size());
    // The armor boxes, bytes 8 to 15, are in the table but disabled.
    EXPECT_EQ(box.enabled, kind != 1);
    // Heroes fill two columns and two rows, and an extra box stands 200 to the right of its plain
    // one. Byte 14 is therefore at left 20 + 200 = 220 and top 150 + 25 = 175.
    EXPECT_EQ(box.left, hero_left[hero % 2] + (extra ? 200 : 0));
    EXPECT_EQ(box.top, hero_top[hero / 2] + 25 * static_cast<int>(kind));
  }
}

TEST(AttributeBoxes, NoTwoBoxesOverlap) {
  for (std::size_t i = 0; i < kAttributeBoxes.size(); ++i) {
    for (std::size_t j = i + 1; j < kAttributeBoxes.size(); ++j) {
      const auto& p = kAttributeBoxes[i];
      const auto& q = kAttributeBoxes[j];
      // A gap along one axis is enough to keep two boxes apart. Boxes whose edges just touch pass
      // too, because the comparisons allow equality.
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
  // The expected file is filled first, so that the 22 bytes not set below stand for no choice.
  expected.fill(255);
  expected[0] = 7;
  expected[23] = 5;
  EXPECT_EQ(file, expected);
}

// Positions wider than a byte wrap around: 300 is 256 + 44 and gives 44, while -2 gives 254. The
// usual -1 becomes 255, the no-choice byte, by the same rule.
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
    // The bytes on either side must stay untouched, so a wide position can't spill into its
    // neighbours.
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

// The highest position of each group's list, written out here rather than taken from the
// tables, so a list that grows or shrinks by mistake shows.
struct Group {
  std::size_t first_byte;
  std::uint8_t highest;
};
constexpr Group kGroups[] = {
    {0, 7},  {4, 7},   // speed, extra speed
    {8, 6},  {12, 6},  // armor, extra armor: checked though the editor never shows them
    {16, 6}, {20, 6},  // shot power, extra shot power
};

// A full-length file without faults, for a test to spoil one byte at a time. It is a vector, not
// the fixed-size array, so that a test can also make it too long.
std::vector<std::uint8_t> all_no_choice() {
  return std::vector<std::uint8_t>(attributes::kAttributeFileSize, NoChoice);
}

TEST(AttributeFileFaults, EveryByteTakesItsListsPositionsAndNoChoiceOnly) {
  for (const Group& group : kGroups) {
    for (std::size_t byte = group.first_byte; byte < group.first_byte + 4; ++byte) {
      SCOPED_TRACE("byte " + std::to_string(byte));
      for (int value : {0, static_cast<int>(group.highest), 255}) {
        std::vector<std::uint8_t> file = all_no_choice();
        file[byte] = static_cast<std::uint8_t>(value);
        EXPECT_TRUE(attributes::attribute_file_faults(file).empty()) << value;
      }
      // The first value is the nearest one outside the list, 8 for speed and 7 for the others; 254
      // lies just below the permitted 255.
      for (int value : {group.highest + 1, 100, 254}) {
        std::vector<std::uint8_t> file = all_no_choice();
        file[byte] = static_cast<std::uint8_t>(value);
        auto faults = attributes::attribute_file_faults(file);
        // Must be fatal, since the lines below read the first fault and there may be none.
        ASSERT_EQ(faults.size(), 1u) << value;
        EXPECT_EQ(faults[0].kind, attributes::AttributeFault::Kind::NotAPosition);
        EXPECT_EQ(faults[0].byte, byte);
      }
    }
  }
}

TEST(AttributeFileFaults, SayWhatWasFoundAndWhatIsExpected) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> texts;
  };
  std::vector<std::uint8_t> shot_power = all_no_choice();
  shot_power[16] = 7;
  std::vector<std::uint8_t> two_bad = all_no_choice();
  // The later byte is spoiled first, though the order of these two lines leaves no trace in the
  // file: the faults must come out by byte number.
  two_bad[9] = 200;
  two_bad[2] = 8;
  std::vector<std::uint8_t> long_and_bad = all_no_choice();
  long_and_bad[23] = 9;
  // Makes 25 bytes. The length fault is expected ahead of the one for byte 23, and the added byte
  // gets no fault of its own.
  long_and_bad.push_back(0);
  const Case cases[] = {
      {"empty", {}, {"0 bytes; an attribute file has 24"}},
      {"one byte", {0}, {"1 byte; an attribute file has 24"}},
      {"one byte short",
       std::vector<std::uint8_t>(23, NoChoice),
       {"23 bytes; an attribute file has 24"}},
      {"short, with a bad byte among those present",
       {0, 0, 9},
       {"3 bytes; an attribute file has 24",
        "byte 2 (Wizard Speed) is 9; its list has positions 0 to 7, and 255 for no choice"}},
      // Of a longer file a reader needs no more than the 25th byte.
      {"long, its extra bytes unchecked",
       long_and_bad,
       {"more than 24 bytes; an attribute file has 24",
        "byte 23 (Elf Extra Shot Power) is 9; its list has positions 0 to 6, and 255 for no "
        "choice"}},
      {"the caption with two spaces, named with one",
       shot_power,
       {"byte 16 (Verivod Shot Power) is 7; its list has positions 0 to 6, and 255 for no "
        "choice"}},
      {"faults in byte order",
       two_bad,
       {"byte 2 (Wizard Speed) is 8; its list has positions 0 to 7, and 255 for no choice",
        "byte 9 (Valkyrie Armor) is 200; its list has positions 0 to 6, and 255 for no "
        "choice"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const attributes::AttributeFault& fault : attributes::attribute_file_faults(c.bytes))
      texts.push_back(fault.text);
    // Comparing the whole lists checks the number of faults and their order as well as the
    // wording.
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

}  // namespace
