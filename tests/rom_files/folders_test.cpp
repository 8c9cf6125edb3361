/*
 * Checks the folder functions in two ways: the name functions as plain string tables, and the
 * others on real folders inside a TempDir. Folders are made through make_folder, then looked at
 * through folder_entries and locate_file, so a test's later checks rest on what its earlier steps
 * left on disk.
 */
#include "rom_files/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "rom_files/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

TEST(Folders, NameInFolderJoinsWithOneSeparator) {
  struct Case {
    std::string folder;
    std::string name;
  };
  const std::string sep(1, kSeparator);
  // Only a separator that is added is the system's own: "out/" keeps its slash on Windows too. An
  // empty folder adds none, as "/a.png" would name a file in the root.
  const Case cases[] = {
      {"out", "out" + sep + "a.png"},
      {"out/", "out/a.png"},  // a separator given is not doubled
      {"", "a.png"},          // no folder: the name as it is
      {"/", "/a.png"},
      {"a/b", "a/b" + sep + "a.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files::name_in_folder(c.folder, "a.png"), c.name) << '"' << c.folder << '"';
}

TEST(Folders, FolderOfIsTheNameLessItsLastPart) {
  struct Case {
    std::string name;
    std::string folder;
  };
  // A name without a folder gives ".", which can be opened, not an empty string. "out/" has an
  // empty last part, so only the slash goes, but the root keeps its slash.
  const Case cases[] = {
      {"a.lvl", "."},
      {"out/a.lvl", "out"},
      {"out/", "out"},
      {"/a.lvl", "/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files::folder_of(c.name), c.folder) << c.name;
}

TEST(Folders, ListsMakesAndRemovesAFolder) {
  TempDir dir;
  const std::string made = dir.file("made");
  ASSERT_EQ(files::make_folder(made), 0);
  EXPECT_TRUE(files::locate_file(made).folder);
  // A folder that is already there is reported as EEXIST, not taken as success.
  EXPECT_EQ(files::make_folder(made), EEXIST);

  dir.write("made/b.lvl", {1});
  dir.write("made/a.lvl", {2});
  ASSERT_EQ(files::make_folder(dir.file("made/inner")), 0);
  auto entries = files::folder_entries(made);
  ASSERT_TRUE(entries) << entries.error().reason();
  std::vector<std::string> names = entries.value();
  // The system lists entries in no fixed order, so they are sorted before comparing. The exact
  // match also shows that "." and ".." are left out and that the names come without their folder.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.lvl", "b.lvl", "inner"}));

  // Must come while the three entries are still inside: a folder is removed only when empty, never
  // with its contents.
  EXPECT_NE(files::remove_folder(made), 0);  // not empty
  EXPECT_EQ(files::remove_folder(dir.file("made/inner")), 0);
  EXPECT_FALSE(files::locate_file(dir.file("made/inner")).found);
}

TEST(Folders, AnEmptyFolderListsNothingAndNoFolderFails) {
  TempDir dir;
  ASSERT_EQ(files::make_folder(dir.file("empty")), 0);
  auto empty = files::folder_entries(dir.file("empty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.value().empty());

  auto missing = files::folder_entries(dir.file("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().path, dir.file("missing"));
  // This write also makes the file that the locate_file check below looks up.
  auto file = files::folder_entries(dir.write("file.lvl", {1}));
  EXPECT_FALSE(file);
  EXPECT_FALSE(files::locate_file(dir.file("file.lvl")).folder);
}

TEST(Folders, NamesAreUtf8OnEverySystem) {
  TempDir dir;
  // Joined here: the test folder's own helpers read a narrow name in the system's code page.
  const std::string folder = files::name_in_folder(dir.path().string(), "m\xc3\xa4ze");  // "mäze"
  ASSERT_EQ(files::make_folder(folder), 0);
  // The system's own wide or narrow name of it, built from UTF-8.
  bool seen = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    seen = seen || (entry.is_directory() && entry.path().filename().u8string() == u8"m\u00e4ze");
  EXPECT_TRUE(seen);
  // A second UTF-8 name ("ü.lvl") inside the first, so both the path passed in and the names
  // listed are covered.
  ASSERT_EQ(files::make_folder(files::name_in_folder(folder, "\xc3\xbc.lvl")), 0);
  auto entries = files::folder_entries(folder);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries.value(), (std::vector<std::string>{"\xc3\xbc.lvl"}));
}

}  // namespace
