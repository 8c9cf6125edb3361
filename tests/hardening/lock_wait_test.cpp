// Every console program, as built, against a folder lock that another process holds: after a
// second it says on standard error which folder it waits for, and gives up at the wait limit
// (set short here), having written nothing: a reader with the unreadable-input code, a writer
// with the output-failure code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGivenUp =
    "gave up waiting for ./ after 2 seconds: another run is reading or writing there";
constexpr const char* kWaiting = "waiting for ./: another run is reading or writing there\n";

// The lock another run of the suite would hold on a folder, held by this process: a lock of
// its own open folder, which the program's lock conflicts with as with any other process's.
class HeldLock {
 public:
  HeldLock(const fs::path& folder, int how) : fd_(::open(folder.c_str(), O_RDONLY)) {
    locked_ = fd_ >= 0 && ::flock(fd_, how | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

struct Waited {
  test_support::ProgramRun run;
  std::string err;
};

// Runs the program in `dir` with a wait limit of 2 seconds, its standard error kept.
Waited run_waiting(const std::string& program, const std::string& input, const fs::path& dir,
                   const std::vector<std::string>& args = {}) {
  test_support::TempDir elsewhere;
  const std::string err = elsewhere.file("err.txt");
  std::vector<std::string> words{"-c", "DUNMARROW_WAIT_LIMIT=2 exec \"$0\" \"$@\" 2>\"$ERR\"",
                                 test_support::built_program(program).string()};
  words.insert(words.end(), args.begin(), args.end());
  ::setenv("ERR", err.c_str(), 1);
  Waited waited{test_support::run_program("/bin/sh", input, dir, words), {}};
  ::unsetenv("ERR");
  const Bytes bytes = test_support::read_file(err);
  waited.err.assign(bytes.begin(), bytes.end());
  return waited;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class LockWait : public testing::TestWithParam<const ConsoleProgram*> {};

// An exclusive lock (a writer's) keeps the first input from being located: code 5.
TEST_P(LockWait, AReaderGivesUpWithCode5) {
  const ConsoleProgram& program = *GetParam();
  test_support::TempDir dir;
  program.place_inputs(dir.path());
  const Snapshot before = snapshot_folder(dir.path());
  HeldLock held(dir.path(), LOCK_EX);
  ASSERT_TRUE(held.locked());

  Waited waited = run_waiting(program.name, program.answers(), dir.path());
  EXPECT_EQ(waited.run.exit_code, 5);
  std::string first_input;
  for (const Prompt& prompt : program.prompts) {
    if (prompt.slot == Slot::kPairA) {
      first_input = prompt.answer;
      break;
    }
  }
  EXPECT_TRUE(
      ends_with(waited.run.out, "Cannot read " + first_input + ": " + kGivenUp + ".  Exiting...\n"))
      << waited.run.out;
  EXPECT_EQ(waited.err, kWaiting);
  EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), std::vector<std::string>{});
}

// A shared lock (a reader's) lets the inputs be read, and keeps every output from being
// written: code 6, nothing written.
TEST_P(LockWait, AWriterGivesUpWithCode6) {
  const ConsoleProgram& program = *GetParam();
  test_support::TempDir dir;
  program.place_inputs(dir.path());
  const Snapshot before = snapshot_folder(dir.path());
  HeldLock held(dir.path(), LOCK_SH);
  ASSERT_TRUE(held.locked());

  Waited waited = run_waiting(program.name, program.answers(), dir.path());
  EXPECT_EQ(waited.run.exit_code, 6);
  // The output named is the first the program writes, of any folder: all share this one.
  bool named = false;
  for (const std::string& output : program.outputs())
    named = named || ends_with(waited.run.out,
                               "Cannot write " + output + ": " + kGivenUp + ".  Exiting...\n");
  EXPECT_TRUE(named) << waited.run.out;
  EXPECT_EQ(waited.err, kWaiting);
  EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Programs, LockWait, testing::ValuesIn(console_programs()));

// CHIP_CHECK says the same on standard error, as its own messages: 3 for an input, 4 for an
// output.
TEST(LockWaitChipCheck, GivesUpWithItsInputAndOutputCodes) {
  test_support::TempDir dir;
  chip_dig().place_inputs(dir.path());
  const Snapshot before = snapshot_folder(dir.path());
  const std::string a = chip_dig().prompts[0].answer, b = chip_dig().prompts[1].answer;
  struct Case {
    int lock;
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {LOCK_EX, {"info", a}, 3, a + ": cannot read: " + kGivenUp},
      {LOCK_SH,
       {"extract", a, b, "."},
       4,
       "./maze_001.lvl: cannot write: " + std::string(kGivenUp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    HeldLock held(dir.path(), c.lock);
    ASSERT_TRUE(held.locked());
    Waited waited = run_waiting("CHIP_CHECK", "", dir.path(), c.args);
    EXPECT_EQ(waited.run.exit_code, c.code);
    EXPECT_EQ(waited.err,
              "CHIP_CHECK: " + std::string(kWaiting) + "CHIP_CHECK: " + c.message + "\n");
  }
  EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), std::vector<std::string>{});
}

}  // namespace
}  // namespace hardening
