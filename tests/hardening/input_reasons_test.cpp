// Why an input cannot be read, as CHIP_CHECK's run says it: a name that leads to no file is
// "not found", any other failed look-up gives the system's reason (a loop of links, a folder
// that may not be searched), and a file found but unreadable "cannot read".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "chip_check/run.h"
#include "rom_console/console.h"
#include "rom_files/file_io.h"
#include "tests/hardening/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

// What CHIP_CHECK's run complains when it reads the file.
std::string complaint(const std::string& path) {
  std::istringstream in;
  std::ostringstream err, results;
  console::run_dialogue(in, err, [&](console::Console& console) {
    chip_check::Run run(console, results);
    (void)run.try_read(path);
  });
  return err.str();
}

TEST(InputReasons, NotFoundIsKeptApartFromOtherFailedLookUps) {
  TempDir dir;
  std::filesystem::create_symlink("loop", dir.file("loop"));
  dir.write("readable", {1, 2, 3});
  std::filesystem::create_directory(dir.file("folder"));

  EXPECT_EQ(complaint(dir.file("missing")), "CHIP_CHECK: " + dir.file("missing") + ": not found\n");
  EXPECT_EQ(complaint(dir.file("loop")),
            "CHIP_CHECK: " + dir.file("loop") + ": Too many levels of symbolic links\n");
  EXPECT_EQ(complaint(dir.file("folder")),
            "CHIP_CHECK: " + dir.file("folder") + ": cannot read: Is a directory\n");
  EXPECT_EQ(complaint(dir.file("readable")), "");

  const files::Located loop = files::locate_file(dir.file("loop"));
  EXPECT_FALSE(loop.found);
  EXPECT_EQ(loop.error, ELOOP);
  const files::Located missing = files::locate_file(dir.file("missing"));
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.error, ENOENT);
}

TEST(InputReasons, AFolderThatMayNotBeSearchedIsNoMissingFile) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::filesystem::create_directory(dir.file("closed"));
  dir.write("closed/10A", {1});
  ::chmod(dir.file("closed").c_str(), 0700);
  hardening::ScopedUnprivileged nobody;
  if (!nobody.refused_like_anyone())
    GTEST_SKIP() << "cannot drop the superuser's rights here";
  const files::Located located = files::locate_file(dir.file("closed/10A"));
  EXPECT_FALSE(located.found);
  EXPECT_EQ(located.error, EACCES);
  EXPECT_EQ(complaint(dir.file("closed/10A")),
            "CHIP_CHECK: " + dir.file("closed/10A") + ": Permission denied\n");
}

}  // namespace
