// The command line as cmd and PowerShell hand it over: wildcards and /? unexpanded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "tests/support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

TEST(WindowsWords, ExpandFileArgumentsAndAskForHelpWithASlashQuestionMark) {
  test_support::TempDir dir;
  // Made in reverse order, so the sorted results expected below can't just be the order of
  // creation; c.txt shows that *.lvl leaves other names out.
  for (const char* name : {"b.lvl", "a.lvl", "c.txt"})
    std::ofstream(dir.path() / name) << "x";
  // Must end in a separator, because the cases append file names and patterns straight to it.
  const std::string in = dir.file("");
  struct Case {
    Words words;
    Words expected;
  };
  // Matches are sorted within one pattern, not across the line: in the second case c.txt keeps its
  // place ahead of a.lvl and b.lvl, which ?.lvl gives.
  const Case cases[] = {
      {{"lint", in + "*.lvl"}, {"lint", in + "a.lvl", in + "b.lvl"}},
      {{"lint", in + "c.txt", in + "?.lvl"}, {"lint", in + "c.txt", in + "a.lvl", in + "b.lvl"}},
      {{"/?"}, {"--help"}},
      {{"lint", "/?"}, {"lint", "--help"}},
      // The command, options and pack's SLOT=LEVEL words are never patterns.
      {{"l?nt", "--scale=*", "1=" + in + "*.lvl"}, {"l?nt", "--scale=*", "1=" + in + "*.lvl"}},
      {{"lint", "--", in + "*.txt"}, {"lint", "--", in + "c.txt"}},
      {{"render", "-", "out.png"}, {"render", "-", "out.png"}},
  };
  for (const Case& c : cases) {
    auto words = chip_check::windows_words(c.words);
    ASSERT_TRUE(words) << c.words.back();
    EXPECT_EQ(words.value(), c.expected) << c.words.back();
  }
}

TEST(WindowsWords, APatternThatMatchesNothingIsNamed) {
  test_support::TempDir dir;
  const std::string pattern = dir.file("*.lvl");
  auto words = chip_check::windows_words({"lint", pattern});
  // Fatal, since the checks after it read the error, which exists only when the call failed.
  ASSERT_FALSE(words);
  EXPECT_EQ(words.error().path, pattern);
  EXPECT_EQ(words.error().reason(), "no file matches this name");
}

}  // namespace
