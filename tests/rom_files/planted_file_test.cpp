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

struct LinkCase {
  const char* what;
  const char* output;     // in the run's folder, which holds shared/ (sticky, for everyone)
  const char* link;       // made in shared/ ...
  const char* leads_to;   // ... leading there
  bool link_of_nobody;    // else the runner's (root's)
  bool folder_of_nobody;  // shared/ is nobody's, else root's
  const char* refused;    // the link the refusal names; nullptr: written
};

// Another user's link in a sticky folder for everyone is refused by the writer itself, before
// the kernel follows it or not (fs.protected_symlinks): the message names the link, and
// nothing is written where it leads, nor anywhere else.
TEST(PlantedLink, InAStickyFolderForEveryoneIsNeverFollowedUnlessTheRunnerOrFolderOwnsIt) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "planting a link of another user needs the superuser";
  const LinkCase cases[] = {
      {"the output itself, leading to a file", "shared/link.lvl", "link.lvl", "../outside/rootfile",
       true, false, "shared/link.lvl"},
      {"the output itself, dangling", "shared/link.lvl", "link.lvl", "../outside/newfile", true,
       false, "shared/link.lvl"},
      {"a folder on the way", "shared/dir/level.lvl", "dir", "../outside", true, false,
       "shared/dir"},
      {"a dangling folder on the way", "shared/dir/level.lvl", "dir", "../nowhere", true, false,
       "shared/dir"},
      {"the runner's own link", "shared/link.lvl", "link.lvl", "../outside/rootfile", false, false,
       nullptr},
      {"the folder owner's link", "shared/link.lvl", "link.lvl", "../outside/rootfile", true, true,
       nullptr},
  };
  const Bytes fresh = test_support::pattern(1003, 3), old(1003, 0x11);
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::create_directory(dir.file("shared"));
    std::filesystem::create_directory(dir.file("outside"));
    const std::string rootfile = dir.write("outside/rootfile", old);
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    if (c.folder_of_nobody) {
      ASSERT_EQ(::chown(dir.file("shared").c_str(), kNobody, kNobody), 0);
    }
    const std::string link = dir.file(std::string("shared/") + c.link);
    ASSERT_EQ(::symlink(c.leads_to, link.c_str()), 0);
    if (c.link_of_nobody) {
      ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    }
    const std::string output = dir.file(c.output);

    auto failed = files::write_file(output, fresh);
    if (c.refused == nullptr) {
      EXPECT_FALSE(failed) << failed->reason();
      EXPECT_EQ(test_support::read_file(rootfile), fresh);
      continue;
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, EACCES);
    EXPECT_EQ(failed->reason(), "Permission denied");
    EXPECT_EQ(failed->path, output);
    EXPECT_EQ(failed->note, dir.file(c.refused) +
                                " is a link that another user made in a folder that everyone "
                                "may write: it is not followed.  ");
    EXPECT_EQ(test_support::read_file(rootfile), old);
    std::size_t outside = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.file("outside")))
      ++outside;
    EXPECT_EQ(outside, 1u) << "nothing made where the link leads";
    struct stat st {};
    EXPECT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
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
