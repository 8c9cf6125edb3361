// Readers against a writer: a run that reads a pair while another run of the suite replaces
// it reads either the pair before that write or the pair after it, never one of each. The
// writer runs in a child process and replaces the pair over and over; the reader reads it
// many times, through the console programs' skeleton and through CHIP_CHECK's run.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chip_check/run.h"
#include "rom_console/console.h"
#include "rom_files/safe_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

constexpr std::size_t kSize = 16384;

// Pair k (0 or 1): its A and B images.
Bytes image(int pair, int chip) {
  return test_support::pattern(kSize, static_cast<unsigned>(10 * pair + chip + 1));
}

// Replaces the pair with pair 0 and pair 1 in turn until `stop` can be read.
void keep_writing(const std::string& a, const std::string& b, int stop) {
  const Bytes pairs[2][2] = {{image(0, 0), image(0, 1)}, {image(1, 0), image(1, 1)}};
  for (int turn = 0;; turn ^= 1) {
    pollfd told{stop, POLLIN, 0};
    if (::poll(&told, 1, 0) > 0)
      return;
    files::OutputFile outputs[] = {{a, pairs[turn][0]}, {b, pairs[turn][1]}};
    if (files::write_files(outputs))
      ::_exit(2);
  }
}

// Runs the reader `rounds` times against a writer in a child process; gives how many read
// sets were mixed, and fails the test when a read failed.
enum class Layout {
  kOneFolder,
  kTwoFolders,  // A and B in folders of their own: reader and writer lock two
  kALink,       // A in a folder of its own, read through a link beside B
};

using PairReader = std::function<std::vector<Bytes>(const std::string&, const std::string&)>;
int mixed_reads(int rounds, Layout layout, const PairReader& read) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("x"));
  std::filesystem::create_directory(dir.file("y"));
  const std::string a =
      dir.write(layout == Layout::kOneFolder ? "x/10A.bin" : "y/10A.bin", image(0, 0));
  const std::string b = dir.write("x/10B.bin", image(0, 1));
  std::string read_a = a;
  if (layout == Layout::kALink) {
    read_a = dir.file("x/link");
    std::filesystem::create_symlink("../y/10A.bin", read_a);
  }
  int stop[2];
  EXPECT_EQ(::pipe(stop), 0);
  pid_t writer = ::fork();
  if (writer == 0) {
    ::close(stop[1]);
    keep_writing(a, b, stop[0]);
    ::_exit(0);
  }
  ::close(stop[0]);
  int mixed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Bytes> got = read(read_a, b);
    if (got.size() != 2) {
      ADD_FAILURE() << "round " << round << ": the pair was not read";
      break;
    }
    const bool one_pair = (got[0] == image(0, 0) && got[1] == image(0, 1)) ||
                          (got[0] == image(1, 0) && got[1] == image(1, 1));
    mixed += one_pair ? 0 : 1;
  }
  (void)::write(stop[1], "x", 1);
  ::close(stop[1]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: " << status;
  return mixed;
}

// A reader that does something between its two reads, as a program does: the time another
// run needs to put a whole pair in place.
void between_reads() {
  std::this_thread::sleep_for(std::chrono::microseconds(300));
}

TEST(ReadersAndAWriter, TheConsoleSkeletonReadsOnePairWhole) {
  auto read = [](const std::string& a, const std::string& b) {
    std::vector<Bytes> got;
    std::istringstream in;
    std::ostringstream out;
    console::run_dialogue(in, out, [&](console::Console& console) {
      // Located as the dialogue's prompts locate them, then read as it reads them, with the
      // time of a prompt between: the pair is located again and read under its locks.
      (void)console::locate_or_stop(console, a, console::kExitPairNotFound);
      (void)console::locate_or_stop(console, b, console::kExitPairNotFound);
      between_reads();
      console::PairBytes pair = console::read_pair(console, {a, b}, kSize);
      got.push_back(std::move(pair.a));
      got.push_back(std::move(pair.b));
    });
    return got;
  };
  EXPECT_EQ(mixed_reads(1000, Layout::kOneFolder, read), 0);
  EXPECT_EQ(mixed_reads(300, Layout::kTwoFolders, read), 0) << "A and B in two folders";
  EXPECT_EQ(mixed_reads(300, Layout::kALink, read), 0) << "A through a link";
}

TEST(ReadersAndAWriter, ChipCheckReadsOnePairWhole) {
  auto read = [](const std::string& a, const std::string& b) {
    std::vector<Bytes> got;
    std::istringstream in;
    std::ostringstream out, results;
    console::run_dialogue(in, out, [&](console::Console& console) {
      chip_check::Run run(console, results);
      got.push_back(run.read(a));
      between_reads();
      got.push_back(run.read(b));
    });
    return got;
  };
  EXPECT_EQ(mixed_reads(1000, Layout::kOneFolder, read), 0);
  EXPECT_EQ(mixed_reads(300, Layout::kTwoFolders, read), 0) << "A and B in two folders";
  EXPECT_EQ(mixed_reads(300, Layout::kALink, read), 0) << "A through a link";
}

}  // namespace
