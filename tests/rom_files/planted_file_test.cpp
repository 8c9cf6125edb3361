// Files that another user planted in a sticky folder that everyone may write (as /tmp): an
// output that would replace one is refused as the kernel refuses opening it, so the planter
// never owns what this run writes. The runner's own file, and the folder owner's, are written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "rom_files/safe_writer.h"
#include "tests/hardening/unprivileged.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

constexpr uid_t kNobody = 65534;

struct PlantCase {
  const char* what;
  mode_t folder_mode;
  bool folder_of_nobody;  // else the runner's (root's)
  bool planted_by_nobody;
  int code;  // 0: written
};

TEST(PlantedFile, InAStickyFolderForEveryoneIsRefusedUnlessTheRunnerOrFolderOwnsIt) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "planting a file of another user needs the superuser";
  const PlantCase cases[] = {
      {"another user's file in a sticky folder for everyone", 01777, false, true, EACCES},
      {"the runner's own file there", 01777, false, false, 0},
      {"the folder owner's file there", 01777, true, true, 0},
      {"another user's file in a folder without the sticky bit", 0777, false, true, 0},
      {"another user's file in a sticky folder only its owner writes", 01755, false, true, 0},
  };
  const Bytes planted(1003, 0x66), fresh = test_support::pattern(1003, 1);
  for (const PlantCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    if (c.folder_of_nobody) {
      ASSERT_EQ(::chown(shared.c_str(), kNobody, kNobody), 0);
    }
    const std::string plant = dir.write("shared/plant.lvl", planted);
    ASSERT_EQ(::chmod(plant.c_str(), 0666), 0);
    if (c.planted_by_nobody) {
      ASSERT_EQ(::chown(plant.c_str(), kNobody, kNobody), 0);
    }

    auto failed = files::write_file(plant, fresh);
    struct stat st {};
    ASSERT_EQ(::stat(plant.c_str(), &st), 0);
    if (c.code == 0) {
      EXPECT_FALSE(failed) << failed->reason();
      EXPECT_EQ(test_support::read_file(plant), fresh);
    } else {
      ASSERT_TRUE(failed);
      EXPECT_EQ(failed->code, c.code);
      EXPECT_EQ(failed->reason(), "Permission denied");
      EXPECT_EQ(test_support::read_file(plant), planted);
    }
    EXPECT_EQ(st.st_uid, c.planted_by_nobody ? kNobody : 0u) << "the owner stays";
    EXPECT_EQ(std::filesystem::directory_entry(shared).exists(), true);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(shared))
      ++entries;
    EXPECT_EQ(entries, 1u) << "nothing else is left";
  }
}

// The planter itself, running the writer, replaces its own file as ever.
TEST(PlantedFile, ThePlanterWritesItsOwnFile) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::string shared = dir.file("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  hardening::ScopedUnprivileged nobody;
  if (!nobody.refused_like_anyone())
    GTEST_SKIP() << "cannot drop the superuser's rights here";
  const std::string plant = shared + "/plant.lvl";
  int fd = ::open(plant.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const Bytes fresh = test_support::pattern(1003, 2);
  EXPECT_FALSE(files::write_file(plant, fresh));
  EXPECT_EQ(test_support::read_file(plant), fresh);
}

}  // namespace
