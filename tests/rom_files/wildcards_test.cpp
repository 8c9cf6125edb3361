/*
 * Tries files::expand_wildcards on a small tree of folders and files, and files::has_wildcards on
 * bare words that need no tree. The fixture builds the tree anew for each of its tests. Patterns
 * and expected names go through the same in_dir, so whole strings are compared, folder included.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rom_files/command_line.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

// Made by UTF-8 name, as the file layer takes names, on every system.
std::filesystem::path utf8_path(const std::string& name) {
  // A char8_t string is read as UTF-8 everywhere, while a plain std::string would be read in the
  // system's own narrow encoding on Windows.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

class Wildcards : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folders come before files, since std::ofstream does not create the folder a file stands in
    // and a failed open would go unreported here.
    for (const char* folder : {"sub1", "sub2", "日本"})
      std::filesystem::create_directory(dir_.path() / utf8_path(folder));
    for (const char* file : {"maze1.lvl", "maze2.lvl", "maze10.lvl", "notes.txt", "é.lvl",
                             "日本.lvl", "\xF0\x9F\x98\x80.lvl", "sub1/a.lvl", "sub2/b.lvl",
                             "sub2/c.txt", "subfile", "日本/é é.lvl"})
      std::ofstream(dir_.path() / utf8_path(file)) << "x";
  }
  std::string in_dir(const std::string& name) const { return dir_.file("") + name; }
  TempDir dir_;
};

TEST_F(Wildcards, MatchEachPartAndComeSorted) {
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  // Names sort by character, not by number: maze10.lvl stands before maze2.lvl because `1` is less
  // than `2`. `*.*` also takes names without a dot, such as sub1 and subfile.
  const Case cases[] = {
      {"*.lvl",
       {"maze1.lvl", "maze10.lvl", "maze2.lvl", "é.lvl", "日本.lvl", "\xF0\x9F\x98\x80.lvl"}},
      {"maze?.lvl", {"maze1.lvl", "maze2.lvl"}},
      // `?` is one character as the user sees it, one outside the Basic Multilingual Plane too.
      {"?.lvl", {"é.lvl", "\xF0\x9F\x98\x80.lvl"}},
      {"??.lvl", {"日本.lvl"}},
      {"maze*1*", {"maze1.lvl", "maze10.lvl"}},
      {"*.*",
       {"maze1.lvl", "maze10.lvl", "maze2.lvl", "notes.txt", "sub1", "sub2", "subfile", "é.lvl",
        "日本", "日本.lvl", "\xF0\x9F\x98\x80.lvl"}},
      // In a folder part only folders match, and a plain part after it must be there.
      {"sub*/*.lvl", {"sub1/a.lvl", "sub2/b.lvl"}},
      {"*/c.txt", {"sub2/c.txt"}},
      {"日*/? ?.lvl", {"日本/é é.lvl"}},
  };
  for (const Case& c : cases) {
    auto names = files::expand_wildcards(in_dir(c.pattern));
    ASSERT_TRUE(names) << c.pattern << ": " << names.error().reason();
    std::vector<std::string> expected;
    for (const std::string& name : c.names)
      expected.push_back(in_dir(name));
    EXPECT_EQ(names.value(), expected) << c.pattern;
  }
}

TEST_F(Wildcards, APatternThatMatchesNothingIsRefusedByItsName) {
  // The misses differ: no such ending, no such folder, folders without the file, a name that is
  // longer than five characters, and a plain file standing where a folder is needed.
  for (const char* pattern : {"*.png", "missing/*.lvl", "*/missing.lvl", "maze?", "subfile/*"}) {
    auto names = files::expand_wildcards(in_dir(pattern));
    ASSERT_FALSE(names) << pattern;
    EXPECT_EQ(names.error().path, in_dir(pattern));
    EXPECT_EQ(names.error().code, ENOENT);
    EXPECT_EQ(names.error().reason(), "no file matches this name");
  }
}

#ifdef _WIN32
// The names come back in the case they were created with, not the pattern's, and keep its
// backslash.
TEST_F(Wildcards, CompareAsWindowsComparesNamesAndTakeEitherSeparator) {
  auto names = files::expand_wildcards(in_dir("SUB?\\*.LVL"));
  ASSERT_TRUE(names);
  EXPECT_EQ(names.value(),
            (std::vector<std::string>{in_dir("sub1\\a.lvl"), in_dir("sub2\\b.lvl")}));
}
#endif

TEST(WildcardWords, AreThoseWithAStarOrAQuestionMark) {
  EXPECT_TRUE(files::has_wildcards("*.lvl"));
  EXPECT_TRUE(files::has_wildcards("maze?.lvl"));
  EXPECT_FALSE(files::has_wildcards("maze1.lvl"));
  EXPECT_FALSE(files::has_wildcards("日本 é.lvl"));
}

}  // namespace
