/*
 * Compares the texts shown for a failed file operation with exact wording, one table of cases to a
 * test. The first covers the short reason for an errno, the second the longer advice built from a
 * whole IoError, the use of the file and its name. The third covers the question both depend on
 * when a file is not found: whether the folder part of the path is there.
 */
#include "ui_common/io_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

// The fallback texts hold errno numbers as Linux has them (EIO 5, EINVAL 22, ENAMETOOLONG 36), so
// the table is right only where those values hold.
TEST(IoErrorText, EachSystemReasonGivesItsText) {
  struct Case {
    int code;
    // Tried both ways for ENOENT alone: the same code is "File not found" with the folder there
    // and "Invalid filename" without it.
    bool folder_exists;
    const char* text;
  };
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

// Neither path is created, and `nowhere` lacks its folder too, so ENOENT gives different advice
// for the two.
TEST(IoErrorText, TheAdviceNamesTheFileAndWhatToDo) {
  test_support::TempDir dir;
  const std::string there = dir.file("level.lvl");
  const std::string nowhere = dir.file("nowhere/level.lvl");
  struct Case {
    // The last member may be left out. The pipe case gives it with code 0, and its words then take
    // the place of the system's message.
    rom::IoError error;
    ui::FileUse use;
    // A std::string, since some texts contain the temporary folder's path, known only at run time.
    std::string advice;
  };
  const Case cases[] = {
      {{there, "open", ENOENT},
       ui::FileUse::kRead,
       "level.lvl is not in " + dir.path().string() +
           ": check its name, or choose it in the dialog."},
      {{nowhere, "open", ENOENT},
       ui::FileUse::kRead,
       "The folder " + dir.file("nowhere") +
           " of level.lvl does not exist: check the path, or choose another folder."},
      {{nowhere, "open", ENOTDIR},
       ui::FileUse::kWrite,
       "The folder " + dir.file("nowhere") +
           " of level.lvl does not exist: check the path, or choose another folder."},
      {{there, "open", EACCES},
       ui::FileUse::kRead,
       "You may not read level.lvl: check its permissions."},
      {{there, "create", EROFS},
       ui::FileUse::kWrite,
       "You may not write level.lvl in " + dir.path().string() +
           ": choose another folder, or check that the file is not read-only."},
      {{there, "open", EISDIR}, ui::FileUse::kRead, "level.lvl is a folder: choose a file."},
      {{there, "write", ENOSPC},
       ui::FileUse::kWrite,
       "There is no room left for level.lvl: free some space, or save it elsewhere."},
      {{there, "open", EMFILE},
       ui::FileUse::kRead,
       "Too many files are open at once: close some programs, then try again."},
      {{there, "read", EIO}, ui::FileUse::kRead, "level.lvl: Input/output error."},
      {{there, "read", 0, "a pipe sent nothing for 2 seconds"},
       ui::FileUse::kRead,
       "level.lvl: a pipe sent nothing for 2 seconds."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::io_error_advice(c.error, c.use, "level.lvl"), c.advice) << c.error.code;
}

TEST(IoErrorText, FolderOfExistsLooksAtTheFolderPart) {
  test_support::TempDir dir;
  // A real file, so that `file + "/level.lvl"` has a folder part that exists without being a
  // folder: a check for mere existence would wrongly answer true.
  std::string file = dir.write("level.lvl", {1});
  struct Case {
    std::string path;
    bool exists;
  };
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
