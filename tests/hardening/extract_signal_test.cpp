// CHIP_CHECK extract makes its output folder: a signal at any step of the write that follows
// ends the run by that signal as ever, and the folder it made is gone again unless the renames
// had begun (then every level file is in it). Each run is a child process of its own, so the
// signal ends it as it would end the program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "rom_common/rom_pair.h"
#include "tests/support/failing_platform.h"
#include "tests/support/sample_set.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::FailingPlatform;
using test_support::TempDir;

int extract(const TempDir& dir, const std::string& folder) {
  const std::vector<std::string> args{"extract", dir.file("10A"), dir.file("10B"), folder, "1", "2",
                                      "3"};
  std::ostringstream out, err;
  return chip_check::chip_check(args, out, err);
}

TEST(SignalDuringExtract, LeavesNoFolderItMadeEmpty) {
  TempDir dir;
  rom::Bytes a, b;
  rom::write_rom_pair(test_support::sample_set().program, a, b);
  dir.write("10A", a);
  dir.write("10B", b);
  FailingPlatform counting;
  {
    files::ScopedPlatform scope(counting);
    ASSERT_EQ(extract(dir, dir.file("counted")), chip_check::kExitOk);
  }
  const std::vector<std::string> complete{"maze_001.lvl", "maze_002.lvl", "maze_003.lvl"};
  for (int n = 1; n <= counting.calls(); ++n) {
    SCOPED_TRACE("before call " + std::to_string(n) + " (" + counting.log()[n - 1] + ")");
    const std::string folder = dir.file("out" + std::to_string(n));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGTERM, SIG_DFL);
      FailingPlatform ops;
      ops.before_each_call([&](int call, const std::string&) {
        if (call == n)
          ::raise(SIGTERM);
      });
      files::ScopedPlatform scope(ops);
      ::_exit(extract(dir, folder));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    if (!std::filesystem::exists(folder))
      continue;
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, complete) << "a folder the run made is left, not complete";
  }
}

}  // namespace
