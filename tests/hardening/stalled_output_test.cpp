// A pipe output whose reader never reads: the run that writes it gives up after the stall
// limit and leaves its regular outputs as they were, and a second run on the same folder,
// which waits for the first one's lock, finishes. Both are the built CHIP_CHECK.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chip_check/chip_check.h"
#include "rom_common/rom_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_set.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

// Starts CHIP_CHECK with the arguments in `dir`, standard error into `err`.
pid_t start_chip_check(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& err) {
  const std::string program = test_support::built_program("CHIP_CHECK").string();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.path().c_str()) != 0)
      ::_exit(127);
    int null = ::open("/dev/null", O_RDWR);
    int to = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(to, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

// The child's exit code, or nothing when it is still running after `seconds` (it is killed).
std::optional<int> finish_within(pid_t child, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StalledPipeOutput, GivesUpAndNeverHoldsTheFolder) {
  TempDir dir;
  rom::Bytes a, b;
  rom::write_rom_pair(test_support::sample_set().program, a, b);
  dir.write("10A", a);
  dir.write("10B", b);
  std::filesystem::create_directory(dir.file("pics"));
  const std::string sheet = dir.file("pics/contact_sheet.png");
  ASSERT_EQ(::mkfifo(sheet.c_str(), 0644), 0);
  // The reader is there, so the pipe may be written, and never reads.
  int reader = ::open(sheet.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  // Scale 2: a sheet larger than a pipe holds.
  pid_t render = start_chip_check(dir, {"render", "10A", "10B", "pics", "--scale", "2"},
                                  dir.file("render.err"));
  // The render writes the pipe only while it holds the folder's lock.
  pollfd written{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&written, 1, 20000), 1) << "the render never wrote its sheet";

  pid_t extract =
      start_chip_check(dir, {"extract", "10A", "10B", "pics", "1"}, dir.file("extract.err"));
  const std::optional<int> extracted = finish_within(extract, 20);
  const std::optional<int> rendered = finish_within(render, 20);
  ::close(reader);

  EXPECT_EQ(extracted, chip_check::kExitOk) << "the second run waited for the folder";
  EXPECT_EQ(rendered, chip_check::kExitWriteFailed);
  const rom::Bytes said = test_support::read_file(dir.file("render.err"));
  EXPECT_NE(std::string(said.begin(), said.end())
                .find("pics/contact_sheet.png: cannot write: it took no byte for 2 seconds"),
            std::string::npos)
      << std::string(said.begin(), said.end());
  EXPECT_TRUE(std::filesystem::exists(dir.file("pics/maze_001.lvl")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("pics/maze_001.png")))
      << "a regular output of the failed run is in place";
  EXPECT_TRUE(std::filesystem::is_fifo(sheet));
}

// A reader that takes a piece now and then, never stalling for the 2 seconds of one piece: the
// run gives up once the wait limit (1.5 seconds here) has passed for the whole output, so the
// folder is held no longer, and a second run waiting for it finishes.
TEST(StalledPipeOutput, ATricklingReaderIsBoundedInAll) {
  TempDir dir;
  rom::Bytes a, b;
  rom::write_rom_pair(test_support::sample_set().program, a, b);
  dir.write("10A", a);
  dir.write("10B", b);
  std::filesystem::create_directory(dir.file("pics"));
  const std::string sheet = dir.file("pics/contact_sheet.png");
  ASSERT_EQ(::mkfifo(sheet.c_str(), 0644), 0);
  int reader = ::open(sheet.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    char piece[4096];
    while (!stop) {
      (void)::read(reader, piece, sizeof piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });

  ::setenv("DUNMARROW_WAIT_LIMIT", "1.5", 1);
  pid_t render = start_chip_check(dir, {"render", "10A", "10B", "pics", "--scale", "2"},
                                  dir.file("render.err"));
  ::setenv("DUNMARROW_WAIT_LIMIT", "30", 1);
  pid_t extract =
      start_chip_check(dir, {"extract", "10A", "10B", "pics", "1"}, dir.file("extract.err"));
  ::unsetenv("DUNMARROW_WAIT_LIMIT");
  const std::optional<int> rendered = finish_within(render, 20);
  const std::optional<int> extracted = finish_within(extract, 20);
  stop = true;
  trickle.join();
  ::close(reader);

  EXPECT_EQ(rendered, chip_check::kExitWriteFailed);
  EXPECT_EQ(extracted, chip_check::kExitOk);
  const rom::Bytes said = test_support::read_file(dir.file("render.err"));
  EXPECT_NE(std::string(said.begin(), said.end())
                .find("pics/contact_sheet.png: cannot write: it did not take all its bytes in "
                      "1.5 seconds"),
            std::string::npos)
      << std::string(said.begin(), said.end());
  EXPECT_FALSE(std::filesystem::exists(dir.file("pics/maze_001.png")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("pics/maze_001.lvl")));
}

}  // namespace
