/*
 * Runs the chip patcher on scripted answers and checks its exit code, its whole console text and
 * the files it leaves in a temporary folder. The answers go in a fixed order: source 6A, source
 * 6B, attribute file, new 6A, new 6B. Successful runs are judged by comparing each new image with
 * its source plus a short list of changed bytes; refused runs must leave the folder as it was.
 * Rows of one table share the fixture's folder, so files from one row are still there for the
 * next.
 */
#include "attribute_patcher/chip_hero.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "rom_console/console.h"
#include "tests/attribute_patcher/chip_hero_fixture.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_both_ways.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace chip_hero_test;
using namespace test_support::chip_hero_text;
using test_support::not_found;

const std::string kBanner = banner();

// Every case runs twice: in process and as the built program.
using ChipHero = ChipHeroRun;
// googletest pairs this with the TEST_P cases by suite name, so the alias and both macros must use
// the same one.
INSTANTIATE_TEST_SUITE_P(BothWays, ChipHero, test_support::both_ways(), test_support::way_name);

TEST_P(ChipHero, NoChoiceEverywhereGivesExactCopiesAndPrintsNothingMore) {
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

TEST_P(ChipHero, AttributeFilesOfEveryLength) {
  struct Case {
    std::string name;
    Bytes attributes;
    Changes in_a, in_b;
  };
  // Bytes 0, 1 and 7 hold choices that show up in the images, at 84 + n and 92 + n. Bytes 8 and 9
  // also hold choices, yet the expected changes have nothing for them.
  Bytes ten = {7, 2, 255, 255, 255, 255, 255, 0, 4, 4};
  Bytes long_file = attribute_file({{0, 7}}, 30);
  // The extra bytes are 1 rather than 255, since 255 means no choice and would pass even if they
  // were read.
  for (std::size_t n = 24; n < 30; ++n)
    long_file[n] = 1;
  // Each change is an offset and its new value; an empty list means an exact copy. Byte 0 set to 7
  // touches 84 and 92 in both chips, while byte 23 set to 5 touches only 6B, at 2912 and 2918.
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
  // No cleanup is needed between rows: the same names are written again, and neighbouring rows
  // expect different images, so one left over from the row before would fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = run_with(c.attributes);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kBanner + kAllPrompts);
    expect_image(new_a(), source_a_, c.in_a);
    expect_image(new_b(), source_b_, c.in_b);
  }
}

TEST_P(ChipHero, InputsThatCannotBeUsedStopBeforeAnyOutput) {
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
  // The expected prompts show how far each run got. A missing file stops it right after its own
  // prompt, but the folder is refused only after all five answers, when reading it fails with
  // EISDIR.
  const Case cases[] = {
      {{"no 6a.bin", b_}, 1, kPrompt6A + not_found("no 6a.bin")},
      {{"", b_}, 1, kPrompt6A + not_found("")},
      {{a_, "no6b"}, 1, kPrompt6A + kPrompt6B + not_found("no6b")},
      {{a_, dir_.file("short.bin")}, 2, kPrompt6A + kPrompt6B + test_support::kDamaged},
      {{a_, b_, missing, new_a(), new_b()},
       3,
       kPrompt6A + kPrompt6B + kPromptAttributes + not_found(missing)},
      {{a_, b_, atr, new_a()}, 4, kAllPrompts + test_support::kEndOfInput},
      {{a_, b_, folder, new_a(), new_b()},
       5,
       kAllPrompts + test_support::cannot_read(folder, EISDIR)},
  };
  // Taken once all inputs exist, so any file a stopped run adds breaks the comparison.
  const std::vector<std::string> inputs = dir_.entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    Outcome r = run(c.answers);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, kBanner + c.out);
    EXPECT_EQ(dir_.entries(), inputs);
  }
}

TEST_P(ChipHero, AnOutputNamingAnInputStopsWithCode7AndLeavesItAlone) {
  Bytes attributes = attribute_file({{0, 7}});
  std::string atr = dir_.write("hero.atr", attributes);
  struct Case {
    std::string out_a, out_b;
    std::string refused;      // the output the message names
    std::string named_input;  // and the input it names
  };
  // The same file as b_ under another spelling, which a plain comparison of the names would miss.
  // The message must quote both spellings.
  const std::string spelled_6b = dir_.path().string() + "/./6b.bin";
  const Case cases[] = {
      {new_a(), atr, atr, atr},
      {a_, new_b(), a_, a_},
      {new_a(), spelled_6b, spelled_6b, b_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out_a + " " + c.out_b);
    Outcome r = run({a_, b_, atr, c.out_a, c.out_b});
    EXPECT_EQ(r.code, console::kExitSameFile);
    EXPECT_EQ(r.out, kBanner + kAllPrompts + test_support::names_input(c.refused, c.named_input));
    EXPECT_EQ(test_support::read_file(atr), attributes);
    EXPECT_EQ(test_support::read_file(a_), source_a_);
    EXPECT_EQ(test_support::read_file(b_), source_b_);
    EXPECT_FALSE(std::filesystem::exists(new_a()));
    EXPECT_FALSE(std::filesystem::exists(new_b()));
  }
}

// The exit code is the same as for an output that names an input; only the message tells the two
// apart.
TEST_P(ChipHero, BothNewImagesAreTheSameFileStopsWithCode7) {
  dir_.write("hero.atr", attribute_file({}));
  Outcome r = run({a_, b_, dir_.file("hero.atr"), new_a(), new_a()});
  EXPECT_EQ(r.code, console::kExitSameFile);
  EXPECT_EQ(r.out, kBanner + kAllPrompts + test_support::names_output(new_a(), new_a()));
  EXPECT_FALSE(std::filesystem::exists(new_a()));
}

TEST_P(ChipHero, WhenOneNewImageCannotBeWrittenNeitherIs) {
  Bytes old = test_support::filled(100, 0x5A);
  dir_.write("new6a.bin", old);
  dir_.write("hero.atr", attribute_file({{0, 7}}));
  // The parent folder does not exist, so opening this name fails with ENOENT. It is the second
  // image, so the first, which could be written, must be held back too.
  std::string unwritable = dir_.file("no such folder/new6b.bin");
  Outcome r = run({a_, b_, dir_.file("hero.atr"), new_a(), unwritable});
  EXPECT_EQ(r.code, console::kExitCannotWrite);
  EXPECT_EQ(r.out, kBanner + kAllPrompts + test_support::cannot_write(unwritable, ENOENT));
  EXPECT_EQ(test_support::read_file(new_a()), old);
  // The exact listing also catches a temporary file left behind by the failed run.
  EXPECT_EQ(dir_.entries(),
            (std::vector<std::string>{"6a.bin", "6b.bin", "hero.atr", "new6a.bin"}));
}

}  // namespace
