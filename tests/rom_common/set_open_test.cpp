#include "rom_common/set_open.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"
#include "tests/rom_common/set_chips.h"
#include "tools/sample_set.h"

namespace {

using rom::Bytes;
using rom::Chip;
using Why = rom::SetRefusal::Why;
using rom_common_test::Chips;
using rom_common_test::chips;
using rom_common_test::noise;

struct File {
  std::string name;
  const Bytes* bytes;
  std::optional<Chip> said = std::nullopt;
};

std::vector<rom::BagFile> bag(const std::vector<File>& files) {
  std::vector<rom::BagFile> out;
  for (const File& f : files)
    out.push_back({{f.name, *f.bytes}, f.said});
  return out;
}

TEST(ChipNamed, TakesOnlyWholeTokens) {
  const std::pair<const char*, std::optional<Chip>> cases[] = {
      {"10A.bin", Chip::k10A},
      {"rom_10b.BIN", Chip::k10B},
      {"new-5A.bin", Chip::k5A},
      {"dump.5b", Chip::k5B},
      {"chip6a", Chip::k6A},
      {"6B", Chip::k6B},
      {"rom10a.bin", Chip::k10A},
      {"10a copy of 10A.bin", Chip::k10A},
      {"15a.bin", std::nullopt},
      {"105a.bin", std::nullopt},
      {"510b.bin", std::nullopt},
      {"05a.bin", std::nullopt},
      {"10ab.bin", std::nullopt},
      {"5a2.bin", std::nullopt},
      {"10c.bin", std::nullopt},
      {"7a.bin", std::nullopt},
      {"10a_10b.bin", std::nullopt},
      {"maze5.bin", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, chip] : cases)
    EXPECT_EQ(rom::chip_named(name), chip) << name;
}

struct BagCase {
  const char* what;
  std::vector<File> files;
  std::vector<Chip> roles;  // empty: refused or asked
  std::optional<std::array<std::size_t, 2>> hero = std::nullopt;
  bool with_mazes = false;
  std::string warning = "";  // the start of the warning; empty: none
};

TEST(OpenSetBag, GivesEachFileItsRole) {
  const Chips& c = chips();
  const Bytes other_a = noise(16384, 1), other_b = noise(16384, 2);
  const BagCase cases[] = {
      {"names tell, in any order",
       {{"x-10B.bin", &c.b10}, {"X-10a.BIN", &c.a10}},
       {Chip::k10B, Chip::k10A}},
      {"one name tells both",
       {{"first.bin", &c.a10}, {"dump.10b", &c.b10}},
       {Chip::k10A, Chip::k10B}},
      {"content tells when names do not",
       {{"first.bin", &c.b10}, {"second.bin", &c.a10}},
       {Chip::k10B, Chip::k10A}},
      {"content tells when both names say 10A",
       {{"10a.bin", &c.b10}, {"copy 10a.bin", &c.a10}},
       {Chip::k10B, Chip::k10A}},
      {"names win over content, with the warning",
       {{"ROM_10a.BIN", &c.b10}, {"rom_10B.bin", &c.a10}},
       {Chip::k10A, Chip::k10B},
       std::nullopt,
       false,
       "ROM_10a.BIN and rom_10B.bin look swapped: 116 of 117 mazes read"},
      {"what the user said wins over the name",
       {{"10a.bin", &other_a, Chip::k10B}, {"10b.bin", &other_b}},
       {Chip::k10B, Chip::k10A}},
      {"a 5A name on a 10A-sized chip counts for nothing",
       {{"5a.bin", &c.b10}, {"y.bin", &c.a10}},
       {Chip::k10B, Chip::k10A}},
      {"maze chips by content, A and B too",
       {{"m.bin", &c.b5}, {"p.bin", &c.slot_a10}, {"n.bin", &c.a5}, {"q.bin", &c.slot_b10}},
       {Chip::k5B, Chip::k10A, Chip::k5A, Chip::k10B},
       std::nullopt,
       true},
      {"hero chips by name",
       {{"6B.bin", &c.b6}, {"10A.bin", &c.a10}, {"6A.bin", &c.a6}, {"10B.bin", &c.b10}},
       {Chip::k6B, Chip::k10A, Chip::k6A, Chip::k10B},
       std::array<std::size_t, 2>{2, 0}},
      {"hero chips by content, in the order given",
       {{"h1", &c.b6}, {"h2", &c.a6}, {"10A.bin", &c.a10}, {"10B.bin", &c.b10}},
       {Chip::k6A, Chip::k6B, Chip::k10A, Chip::k10B},
       std::array<std::size_t, 2>{0, 1}},
      {"all six",
       {{"6A", &c.a6},
        {"5B", &c.b5},
        {"10B", &c.slot_b10},
        {"6B", &c.b6},
        {"10A", &c.slot_a10},
        {"5A", &c.a5}},
       {Chip::k6A, Chip::k5B, Chip::k10B, Chip::k6B, Chip::k10A, Chip::k5A},
       std::array<std::size_t, 2>{0, 3},
       true},
  };
  for (const BagCase& t : cases) {
    auto opened = rom::open_set_bag(bag(t.files));
    ASSERT_TRUE(opened.ok()) << t.what << ": " << rom::set_refusal_text(opened.error());
    const rom::OpenedSet& set = opened.value();
    EXPECT_EQ(set.roles, t.roles) << t.what;
    EXPECT_EQ(set.hero, t.hero) << t.what;
    EXPECT_EQ(set.set.mazes().has_value(), t.with_mazes) << t.what;
    if (t.warning.empty()) {
      EXPECT_FALSE(set.warning) << t.what << ": " << *set.warning;
    } else {
      ASSERT_TRUE(set.warning) << t.what;
      EXPECT_EQ(set.warning->rfind(t.warning, 0), 0u) << *set.warning;
    }
  }
}

// The set is the chips as placed: 10A's bytes at the even offsets, whatever the order given.
TEST(OpenSetBag, TheSetIsTheChipsAsPlaced) {
  const Chips& c = chips();
  auto opened =
      rom::open_set_bag(bag({{"n", &c.a5}, {"m", &c.b5}, {"q", &c.slot_b10}, {"p", &c.slot_a10}}));
  ASSERT_TRUE(opened.ok()) << rom::set_refusal_text(opened.error());
  const rom::RomSet& set = opened.value().set;
  EXPECT_EQ(set.program(), rom::RomPair::from_chips(c.slot_a10, c.slot_b10));
  for (int n = 1; n <= 3; ++n) {
    const rom::SetMaze maze = set.maze(n);
    EXPECT_TRUE(maze.place.in_maze_pair && maze.clean()) << n;
  }
}

struct RefusalCase {
  const char* what;
  std::vector<File> files;
  Why why;
  std::string text;
};

TEST(OpenSetBag, RefusesOrAsks) {
  const Chips& c = chips();
  const Bytes short_chip(16383, 0), odd(40000, 0);
  const Bytes other_a = noise(16384, 1), other_b = noise(16384, 2);
  Bytes uneven = c.a5;
  uneven[20000] ^= 1;
  const RefusalCase cases[] = {
      {"no file", {}, Why::kCount, "0 files were given; a ROM set is 10A and 10B"},
      {"one file", {{"10A", &c.a10}}, Why::kCount, "1 file was given; a ROM set is 10A and 10B"},
      {"three files",
       {{"10A", &c.a10}, {"10B", &c.b10}, {"5A", &c.a5}},
       Why::kCount,
       "3 files were given;"},
      {"the same bytes twice",
       {{"10A.bin", &c.a10}, {"copy.bin", &c.a10}},
       Why::kSameImage,
       "10A.bin and copy.bin are the same chip image; a ROM set has each chip once"},
      {"no chip's size",
       {{"10A.bin", &c.a10}, {"short.bin", &short_chip}},
       Why::kSize,
       "short.bin: 16383 bytes; a 10A or 10B image has 16384, a 5A, 5B, 6A or 6B image 32768"},
      {"larger than any chip", {{"big", &odd}, {"10B", &c.b10}}, Why::kSize, "big: 40000 bytes"},
      {"one program chip",
       {{"10A", &c.a10}, {"6A", &c.a6}, {"6B", &c.b6}, {"5A", &c.a5}},
       Why::kPairCount,
       "1 file has the size of a 10A/10B image (16384 bytes); a set needs both 10A and 10B"},
      {"5A without 5B",
       {{"10A", &c.a10}, {"10B", &c.b10}, {"5A", &c.a5}, {"6A", &c.a6}},
       Why::kPairCount,
       "1 file reads as 5A or 5B; give both or neither"},
      {"a 5A whose halves differ",
       {{"10A", &c.a10}, {"10B", &c.b10}, {"5A.bin", &uneven}, {"5B.bin", &c.b5}},
       Why::kChips,
       "5A.bin: 32768 bytes whose halves differ"},
      {"neither names nor content tell 10A",
       {{"one.bin", &other_a}, {"two.bin", &other_b}},
       Why::kAsk,
       "one.bin and two.bin cannot be told apart by their names or their content: which is 10A?"},
      {"mazes in no slot leave 5A and 5B to the user",
       {{"10A", &c.a10}, {"10B", &c.b10}, {"x", &c.a5}, {"y", &c.b5}},
       Why::kAsk,
       "x and y cannot be told apart by their names or their content: which is 5A?"},
  };
  for (const RefusalCase& t : cases) {
    auto opened = rom::open_set_bag(bag(t.files));
    ASSERT_FALSE(opened.ok()) << t.what;
    EXPECT_EQ(opened.error().why, t.why) << t.what;
    const std::string text = rom::set_refusal_text(opened.error());
    EXPECT_EQ(text.rfind(t.text, 0), 0u) << t.what << ": " << text;
  }
}

// The question names the two files and the role, and the answer to it opens the set.
TEST(OpenSetBag, AnAnswerOpensWhatWasAsked) {
  const Bytes other_a = noise(16384, 1), other_b = noise(16384, 2);
  std::vector<File> files{{"one.bin", &other_a}, {"two.bin", &other_b}};
  auto asked = rom::open_set_bag(bag(files));
  ASSERT_FALSE(asked.ok());
  const rom::SetRefusal& question = asked.error();
  EXPECT_EQ(question.files, (std::vector<std::string>{"one.bin", "two.bin"}));
  EXPECT_EQ(question.role, Chip::k10A);
  files[1].said = question.role;
  auto opened = rom::open_set_bag(bag(files));
  ASSERT_TRUE(opened.ok()) << rom::set_refusal_text(opened.error());
  EXPECT_EQ(opened.value().roles, (std::vector<Chip>{Chip::k10B, Chip::k10A}));
  EXPECT_EQ(opened.value().set.program(), rom::RomPair::from_chips(other_b, other_a));
}

// In order, the places are the roles: a pair given the wrong way round opens as given, warned.
TEST(OpenSetInOrder, PlacesAreRolesAndASwapIsOnlyWarned) {
  const Chips& c = chips();
  const std::vector<rom::ChipFile> swapped{{"B.bin", c.b10}, {"A.bin", c.a10}};
  auto opened = rom::open_set_in_order(swapped);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value().set.program(), rom::RomPair::from_chips(c.b10, c.a10));
  EXPECT_EQ(opened.value().roles, (std::vector<Chip>{Chip::k10A, Chip::k10B}));
  ASSERT_TRUE(opened.value().warning);
  EXPECT_EQ(opened.value().warning->rfind("B.bin and A.bin look swapped: 116 of 117 mazes read "
                                          "when taken the other way round (",
                                          0),
            0u)
      << *opened.value().warning;

  const std::vector<rom::ChipFile> four{
      {"10A", c.slot_a10}, {"10B", c.slot_b10}, {"5A", c.a5}, {"5B", c.b5}};
  auto whole = rom::open_set_in_order(four);
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(whole.value().warning);
  EXPECT_EQ(whole.value().roles, (std::vector<Chip>{Chip::k10A, Chip::k10B, Chip::k5A, Chip::k5B}));
  EXPECT_TRUE(whole.value().set.maze(1).clean());
}

TEST(OpenSetInOrder, RefusesCountsAndChips) {
  const Chips& c = chips();
  const Bytes short_chip(16383, 0);
  const struct {
    std::vector<rom::ChipFile> images;
    Why why;
    std::string text;
  } cases[] = {
      {{{"10A", c.a10}},
       Why::kCount,
       "A ROM set is 10A and 10B, with or without 5A and 5B, not 1 image"},
      {{{"10A", c.a10}, {"10B", c.b10}, {"5A", c.a5}},
       Why::kCount,
       "A ROM set is 10A and 10B, with or without 5A and 5B, not 3 images"},
      {{{"10A.bin", short_chip}, {"10B", c.b10}},
       Why::kChips,
       "10A.bin: 16383 bytes; a 10A/10B image has 16384"},
      {{{"10A", c.a10}, {"10B", c.b10}, {"5A", c.a6}, {"5B", c.b5}},
       Why::kChips,
       "5A: 32768 bytes whose halves differ"},
  };
  for (const auto& t : cases) {
    auto opened = rom::open_set_in_order(t.images);
    ASSERT_FALSE(opened.ok()) << t.text;
    EXPECT_EQ(opened.error().why, t.why) << t.text;
    const std::string text = rom::set_refusal_text(opened.error());
    EXPECT_EQ(text.rfind(t.text, 0), 0u) << text;
  }
  EXPECT_FALSE(rom::in_order_count_refusal(2));
  EXPECT_FALSE(rom::in_order_count_refusal(4));
}

}  // namespace
