#include "attribute_patcher/chip_hero.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rom_common/console.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

constexpr std::size_t kChip = 32768;

const std::string kBanner =
    std::string(
        "CHIP_HERO (prototype version)\n"
        "This program creates two new ROMs to be placed in board locations\n"
        "6A and 6B.  Using a .atr file you create with the attribute\n"
        "editor, this program patches the ROM tables.\n") +
    std::string(rom::kBugReportLine) +
    "To use this program, you must have an image of ROM 6A and 6B.\n\n";
const std::string kAsk6A = "Enter the file name of the original ROM 6A:  ";
const std::string kAsk6B = "Enter the file name of the original ROM 6B:  ";
const std::string kAskAttributes = "Enter the attribute file name:  ";
const std::string kAskNew6A = "Enter a name for the new ROM 6A:  ";
const std::string kAskNew6B = "Enter a name for the new ROM 6B:  ";
const std::string kAllPrompts = kAsk6A + kAsk6B + kAskAttributes + kAskNew6A + kAskNew6B;

using Changes = std::map<std::size_t, std::uint8_t>;

Bytes attribute_file(const std::map<std::size_t, std::uint8_t>& choices, std::size_t length = 24) {
  Bytes bytes(length, 255);
  for (auto [byte, value] : choices)
    bytes.at(byte) = value;
  return bytes;
}

class ChipHero : public ::testing::Test {
 protected:
  struct Outcome {
    int code;
    std::string out;
  };

  Outcome run(const std::vector<std::string>& answers) {
    std::string input;
    for (const auto& answer : answers)
      input += answer + "\n";
    std::istringstream in(input);
    std::ostringstream out;
    int code = patcher::chip_hero(in, out);
    return {code, out.str()};
  }

  // The usual five answers, with the attribute file written first.
  Outcome run_with(const Bytes& attributes) {
    dir_.write("hero.atr", attributes);
    return run({a_, b_, dir_.file("hero.atr"), new_a(), new_b()});
  }

  std::string new_a() const { return dir_.file("new6a.bin"); }
  std::string new_b() const { return dir_.file("new6b.bin"); }

  static void expect_image(const std::string& path, const Bytes& source, const Changes& changes) {
    Bytes got = test_support::read_file(path);
    ASSERT_EQ(got.size(), kChip) << path;
    for (std::size_t k = 0; k < kChip; ++k) {
      auto it = changes.find(k);
      std::uint8_t want = it == changes.end() ? source[k] : it->second;
      if (got[k] != want) {
        ADD_FAILURE() << path << " offset " << k << ": " << int(got[k]) << ", expected "
                      << int(want);
      }
    }
  }

  TempDir dir_;
  Bytes source_a_ = test_support::pattern(kChip, 0x41, 2);
  Bytes source_b_ = test_support::pattern(kChip, 0x53, 2);
  std::string a_ = dir_.write("6a.bin", source_a_);
  std::string b_ = dir_.write("6b.bin", source_b_);
};

TEST_F(ChipHero, NoChoiceEverywhereGivesExactCopiesAndPrintsNothingMore) {
  // An older, longer file under the new name is replaced, not overwritten in part.
  dir_.write("new6a.bin", Bytes(40000, 0));
  Outcome r = run_with(attribute_file({}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kBanner + kAllPrompts);
  EXPECT_EQ(test_support::read_file(new_a()), source_a_);
  EXPECT_EQ(test_support::read_file(new_b()), source_b_);
  EXPECT_EQ(test_support::read_file(a_), source_a_);
  EXPECT_EQ(test_support::read_file(b_), source_b_);
}

TEST_F(ChipHero, AttributeFilesOfEveryLength) {
  struct Case {
    std::string name;
    Bytes attributes;
    Changes in_a, in_b;
  };
  Bytes ten = {7, 2, 255, 255, 255, 255, 255, 0, 4, 4};
  Bytes long_file = attribute_file({{0, 7}}, 30);
  for (std::size_t n = 24; n < 30; ++n)
    long_file[n] = 1;
  const Case cases[] = {
      {"Verivod Insane",
       attribute_file({{0, 7}}),
       {{84, 0x08}, {92, 0x00}},
       {{84, 0x00}, {92, 0x00}}},
      {"Valkyrie Moderate",
       attribute_file({{1, 2}}),
       {{85, 0x00}, {93, 0x00}},
       {{85, 0x80}, {93, 0x03}}},
      {"Elf extra shot power Two to Three", attribute_file({{23, 5}}), {}, {{2912, 2}, {2918, 1}}},
      {"Verivod shot power None to One", attribute_file({{16, 1}}), {{2907, 0}, {2913, 1}}, {}},
      {"empty", {}, {}, {}},
      {"10 bytes: speeds only, armor dropped",
       ten,
       {{84, 0x08}, {92, 0x00}, {85, 0x00}, {93, 0x00}, {91, 0x00}, {99, 0x00}},
       {{84, 0x00}, {92, 0x00}, {85, 0x80}, {93, 0x03}, {91, 0x80}, {99, 0x00}}},
      {"bytes after the 24th ignored",
       long_file,
       {{84, 0x08}, {92, 0x00}},
       {{84, 0x00}, {92, 0x00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = run_with(c.attributes);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kBanner + kAllPrompts);
    expect_image(new_a(), source_a_, c.in_a);
    expect_image(new_b(), source_b_, c.in_b);
  }
}

TEST_F(ChipHero, InputsThatCannotBeUsedStopBeforeAnyOutput) {
  dir_.write("short.bin", Bytes(kChip - 1, 0));
  dir_.write("hero.atr", attribute_file({{0, 7}}));
  std::filesystem::create_directory(dir_.file("folder"));
  std::string atr = dir_.file("hero.atr");
  std::string missing = dir_.file("missing.atr");
  std::string folder = dir_.file("folder");
  struct Case {
    std::vector<std::string> answers;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{"no 6a.bin", b_}, 1, kAsk6A + "Cannot locate no 6a.bin\n"},
      {{"", b_}, 1, kAsk6A + "Cannot locate \n"},
      {{a_, "no6b"}, 1, kAsk6A + kAsk6B + "Cannot locate no6b\n"},
      {{a_, dir_.file("short.bin")},
       2,
       kAsk6A + kAsk6B + "The ROM files are damaged.  Exiting...\n"},
      {{a_, b_, missing, new_a(), new_b()},
       3,
       kAsk6A + kAsk6B + kAskAttributes + "Cannot locate " + missing + "\n"},
      {{a_, b_, atr, new_a()},
       4,
       kAllPrompts + "\nNo answer: standard input has ended.  Exiting...\n"},
      {{a_, b_, folder, new_a(), new_b()},
       5,
       kAllPrompts + "Cannot read " + folder + ": Is a directory.  Exiting...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    Outcome r = run(c.answers);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, kBanner + c.out);
    EXPECT_FALSE(std::filesystem::exists(new_a()));
    EXPECT_FALSE(std::filesystem::exists(new_b()));
  }
}

TEST_F(ChipHero, AnOutputNamingAnInputStopsWithCode7AndLeavesItAlone) {
  Bytes attributes = attribute_file({{0, 7}});
  std::string atr = dir_.write("hero.atr", attributes);
  struct Case {
    std::string out_a, out_b, named_input;
  };
  const Case cases[] = {
      {new_a(), atr, atr},
      {a_, new_b(), a_},
      {new_a(), dir_.path().string() + "/./6b.bin", b_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out_a + " " + c.out_b);
    Outcome r = run({a_, b_, atr, c.out_a, c.out_b});
    EXPECT_EQ(r.code, rom::kExitSameFile);
    EXPECT_NE(r.out.find("it names the input file " + c.named_input), std::string::npos) << r.out;
    EXPECT_EQ(test_support::read_file(atr), attributes);
    EXPECT_EQ(test_support::read_file(a_), source_a_);
    EXPECT_EQ(test_support::read_file(b_), source_b_);
    EXPECT_FALSE(std::filesystem::exists(new_a()));
    EXPECT_FALSE(std::filesystem::exists(new_b()));
  }
}

TEST_F(ChipHero, BothNewImagesAreTheSameFileStopsWithCode7) {
  dir_.write("hero.atr", attribute_file({}));
  Outcome r = run({a_, b_, dir_.file("hero.atr"), new_a(), new_a()});
  EXPECT_EQ(r.code, rom::kExitSameFile);
  EXPECT_FALSE(std::filesystem::exists(new_a()));
}

TEST_F(ChipHero, WhenOneNewImageCannotBeWrittenNeitherIs) {
  Bytes old = test_support::filled(100, 0x5A);
  dir_.write("new6a.bin", old);
  dir_.write("hero.atr", attribute_file({{0, 7}}));
  std::string unwritable = dir_.file("no such folder/new6b.bin");
  Outcome r = run({a_, b_, dir_.file("hero.atr"), new_a(), unwritable});
  EXPECT_EQ(r.code, rom::kExitCannotWrite);
  EXPECT_EQ(r.out, kBanner + kAllPrompts + "Cannot write " + unwritable +
                       ": No such file or directory.  Exiting...\n");
  EXPECT_EQ(test_support::read_file(new_a()), old);
  EXPECT_EQ(dir_.entries(),
            (std::vector<std::string>{"6a.bin", "6b.bin", "hero.atr", "new6a.bin"}));
}

}  // namespace
