/*
 * Checks two helpers behind file error messages: the wording chosen for an errno value, and the
 * test for whether a path's folder exists, whose answer has the same meaning as the wording's
 * second argument.
 */
#include "ui_common/io_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

TEST(IoErrorText, EachSystemReasonGivesItsText) {
  struct Case {
    int code;
    bool folder_exists;
    const char* text;
  };
  // Only ENOENT is tried with both folder states, as there the flag picks the text. Codes without
  // wording of their own show their number: 5, 22 and 36 are Linux's values for the last three.
  const Case cases[] = {
      {ENOENT, true, "File not found"},      {ENOENT, false, "Invalid filename"},
      {ENOTDIR, true, "Invalid filename"},   {EMFILE, true, "Too many open files"},
      {ENFILE, true, "Too many open files"}, {EACCES, true, "File access denied"},
      {EPERM, true, "File access denied"},   {EISDIR, true, "File access denied"},
      {EROFS, true, "File access denied"},   {ENOSPC, true, "Disk full"},
      {EDQUOT, true, "Disk full"},           {EIO, true, "I/O error 5"},
      {EINVAL, true, "I/O error 22"},        {ENAMETOOLONG, true, "I/O error 36"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::io_error_text(c.code, c.folder_exists), c.text)
        << "errno " << c.code << (c.folder_exists ? "" : ", no folder");
  }
}

TEST(IoErrorText, FolderOfExistsLooksAtTheFolderPart) {
  test_support::TempDir dir;
  std::string file = dir.write("level.lvl", {1});
  struct Case {
    std::string path;
    bool exists;
  };
  // The fourth path has a regular file where a folder belongs, so finding that something exists
  // there is not enough.
  const Case cases[] = {
      {file, true},                            // the file itself need not matter
      {dir.file("missing.lvl"), true},         // a missing file in an existing folder
      {dir.file("nowhere/level.lvl"), false},  // a missing folder
      {file + "/level.lvl", false},            // a file named as a folder
      {"bare-name.lvl", true},                 // the current folder
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::folder_of_exists(c.path), c.exists) << c.path;
}

}  // namespace
