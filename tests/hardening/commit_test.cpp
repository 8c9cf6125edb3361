// The writer's commit against what happens around it: a signal delivered at each of its steps
// (SIGINT, SIGTERM, SIGHUP), and two runs racing on one set of outputs. Each writer runs in a
// child process of its own, so a signal can end it as it would end a program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "rom_files/safe_writer.h"
#include "tests/support/failing_platform.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::FailingPlatform;
using test_support::TempDir;

const std::vector<std::string> kNames = {"a.bin", "b.bin", "c.bin"};

Bytes old_content(std::size_t n) {
  return Bytes(200 + 10 * n, static_cast<std::uint8_t>(0xA0 + n));
}
Bytes new_content(std::size_t n, std::uint8_t run) {
  return test_support::pattern(1000 + 10 * n, run + static_cast<unsigned>(n));
}

void place_old(const TempDir& dir) {
  for (std::size_t n = 0; n < kNames.size(); ++n)
    dir.write(kNames[n], old_content(n));
}

// Writes the set as run `run` would, in this process, with the first file's bytes also written
// to `also_to` when it is given; gives what write_files gave.
bool write_set(const TempDir& dir, std::uint8_t run, const std::string& also_to = {}) {
  std::vector<Bytes> contents;
  for (std::size_t n = 0; n < kNames.size(); ++n)
    contents.push_back(new_content(n, run));
  std::vector<files::OutputFile> outputs;
  for (std::size_t n = 0; n < kNames.size(); ++n)
    outputs.push_back({dir.file(kNames[n]), contents[n]});
  if (!also_to.empty())
    outputs.push_back({also_to, contents[0]});
  return !files::write_files(outputs);
}

// Which run's set the folder holds: 0 for the old one, the run's number for a new one, -1 when
// the files are of different sets or anything else is in the folder.
int set_in(const TempDir& dir, const std::vector<std::uint8_t>& runs) {
  if (dir.entries() != kNames)
    return -1;
  std::vector<int> found;
  for (std::size_t n = 0; n < kNames.size(); ++n) {
    Bytes bytes = test_support::read_file(dir.file(kNames[n]));
    int which = bytes == old_content(n) ? 0 : -1;
    for (std::uint8_t run : runs) {
      if (bytes == new_content(n, run))
        which = run;
    }
    found.push_back(which);
  }
  bool one_set = std::all_of(found.begin(), found.end(), [&](int w) { return w == found[0]; });
  return one_set ? found[0] : -1;
}

// What each file of the folder holds, for a failure's message.
std::string describe(const TempDir& dir, const std::vector<std::uint8_t>& runs) {
  std::string text;
  for (const std::string& entry : dir.entries()) {
    Bytes bytes = test_support::read_file(dir.file(entry));
    std::string which = "other (" + std::to_string(bytes.size()) + " bytes)";
    for (std::size_t n = 0; n < kNames.size(); ++n) {
      if (bytes == old_content(n))
        which = "old " + kNames[n];
      for (std::uint8_t run : runs) {
        if (bytes == new_content(n, run))
          which = "run " + std::to_string(run) + "'s " + kNames[n];
      }
    }
    text += entry + ": " + which + "; ";
  }
  return text;
}

struct SignalCase {
  int signal;
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalDuringCommit : public testing::TestWithParam<SignalCase> {};

// At every call the writer makes, the signal comes: the run ends by that signal, no file of
// its own is left, and the set is the old one when it came before the renames began, else the
// new one (the renames are finished first).
TEST_P(SignalDuringCommit, LeavesTheOldSetOrTheNewOneAndEndsByTheSignal) {
  const SignalCase c = GetParam();
  std::vector<std::string> calls;
  {
    TempDir dir;
    place_old(dir);
    FailingPlatform counting;
    files::ScopedPlatform scope(counting);
    ASSERT_TRUE(write_set(dir, 1));
    calls = counting.log();
  }
  const auto first_rename = std::find(calls.begin(), calls.end(), "rename") - calls.begin() + 1;
  ASSERT_LE(first_rename, static_cast<long>(calls.size()));

  for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
    SCOPED_TRACE("before call " + std::to_string(n) + " (" + calls[n - 1] + ")");
    TempDir dir;
    place_old(dir);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(c.signal, SIG_DFL);
      FailingPlatform ops;
      ops.before_each_call([&](int call, const std::string&) {
        if (call == n)
          ::raise(c.signal);
      });
      files::ScopedPlatform scope(ops);
      write_set(dir, 1);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    // A signal that comes with the first rename comes once the renames have begun.
    EXPECT_EQ(set_in(dir, {1}), n < first_rename ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCommit,
                         testing::Values(SignalCase{SIGINT, "SIGINT"},
                                         SignalCase{SIGTERM, "SIGTERM"},
                                         SignalCase{SIGHUP, "SIGHUP"}),
                         [](const testing::TestParamInfo<SignalCase>& test) {
                           return std::string(test.param.name);
                         });

// A pipe whose reader has gone, written with the set, ends the run by SIGPIPE as it ends any
// program; it comes before the renames, so the set stays the old one and no file of the run's
// own is left.
TEST(SignalDuringCommit, APipeWhoseReaderHasGoneLeavesTheOldSet) {
  TempDir dir;
  place_old(dir);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    int fds[2];
    if (::pipe(fds) != 0)
      ::_exit(2);
    ::close(fds[0]);
    ::_exit(write_set(dir, 1, "/dev/fd/" + std::to_string(fds[1])) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
  EXPECT_EQ(set_in(dir, {1}), 0) << describe(dir, {1});
}

// A signal that the program ignores stays ignored: the run goes on and writes the set.
TEST(SignalDuringCommit, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  place_old(dir);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    FailingPlatform ops;
    ops.before_each_call([](int call, const std::string&) {
      if (call == 3)
        ::raise(SIGHUP);
    });
    files::ScopedPlatform scope(ops);
    ::_exit(write_set(dir, 1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(set_in(dir, {1}), 1);
}

// A run that waits for the folder's lock, which another run holds, still ends on a signal and
// leaves the set as it was. (A hang would end, after the guard's limit, in SIGKILL.)
TEST(SignalDuringCommit, ARunWaitingForTheLockEndsOnASignal) {
  TempDir dir;
  place_old(dir);
  int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FailingPlatform ops;
    ops.before_each_call([&](int, const std::string& call) {
      if (call == "try_lock")
        (void)::write(started[1], "!", 1);  // about to wait
    });
    files::ScopedPlatform scope(ops);
    ::_exit(write_set(dir, 1) ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(::read(started[0], &byte, 1), 1);
  ::kill(child, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 3000 && ::waitpid(child, &status, WNOHANG) == 0; ++waited)
    ::usleep(10'000);
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the run still waits for the lock after SIGTERM";
  }
  ::close(held);
  ::close(started[0]);
  ::close(started[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(set_in(dir, {1}), 0);
}

// Two runs that write the same outputs at the same moment, many times: every time the folder
// holds one run's whole set, and both runs succeed.
TEST(RacingRuns, EverySetIsOneRuns) {
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    place_old(dir);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (std::uint8_t run : {std::uint8_t{1}, std::uint8_t{2}}) {
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(go[1]);
        char start;
        (void)::read(go[0], &start, 1);  // both start when the pipe closes
        ::_exit(write_set(dir, run) ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const int set = set_in(dir, {1, 2});
    EXPECT_TRUE(set == 1 || set == 2)
        << "a mixed set, or files left over: " << describe(dir, {1, 2});
  }
}

}  // namespace
