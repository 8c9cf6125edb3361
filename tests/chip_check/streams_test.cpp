// CHIP_CHECK's standard streams: "-" as an input and as an output, a failing standard output,
// and --version.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "chip_check/descriptor_stream.h"
#include "rom_common/checksums.h"
#include "tests/chip_check/fixtures.h"

namespace {

using chip_check_test::Bytes;
using test_support::TempDir;

// Runs the tool in process with streams chosen by the test in place of the real standard ones. The
// Dash tests use string streams: they get a reference result from a run on named files, then
// expect the same bytes when "-" stands for a file, with this function turning file bytes into
// text for the comparison. The full-device and closed-pipe tests put a DescriptorBuf over a real
// descriptor instead, so that a true write error can reach the exit code and the message.
std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct Piped {
  int code;
  std::string out;
  std::string err;
};

// Both output streams are held in memory, so the tool's results and its messages can be checked
// apart.
Piped run_with_input(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int code = chip_check::chip_check(args, in, out, err);
  return {code, out.str(), err.str()};
}

// Files of a test folder: an original, a modified copy, its patch and a level.
class Dash : public ::testing::Test {
 protected:
  Dash() : original_(test_support::pattern(16384, 9, 13)), modified_(original_) {
    // XOR with a nonzero value changes each of these 40 bytes, so the patch has a real difference
    // to carry.
    for (std::size_t at = 100; at < 140; ++at)
      modified_[at] ^= 0x33;
    original_name_ = dir_.write("10A.bin", original_);
    modified_name_ = dir_.write("new10A.bin", modified_);
    level_ = chip_check_test::patterned_level(4);
    level_name_ = dir_.write("maze.lvl", level_);
    patch_name_ = dir_.file("set.bps");
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which gtest does not
    // allow in a constructor.
    EXPECT_EQ(
        chip_check_test::run({"bps", "create", original_name_, modified_name_, patch_name_}).code,
        0);
  }

  TempDir dir_;
  // Must stay declared before modified_, which is initialised as a copy of it.
  Bytes original_;
  Bytes modified_;
  Bytes level_;
  std::string original_name_;
  std::string modified_name_;
  std::string level_name_;
  std::string patch_name_;
};

TEST_F(Dash, AsAnOutputSendsTheOneFileToStandardOutputAndNothingElse) {
  ASSERT_EQ(chip_check_test::run({"render", level_name_, dir_.file("maze.png")}).code, 0);
  const std::string picture = text_of(test_support::read_file(dir_.file("maze.png")));
  // Taken after maze.png is made, so that the reference picture belongs to the baseline and only
  // files added by the "-" runs would differ.
  const auto before = dir_.entries();

  Piped png = run_with_input({"render", level_name_, "-"}, "");
  EXPECT_EQ(png.code, 0) << png.err;
  EXPECT_EQ(png.out, picture);

  Piped applied = run_with_input({"bps", "apply", original_name_, patch_name_, "-"}, "");
  EXPECT_EQ(applied.code, 0) << applied.err;
  EXPECT_EQ(applied.out, text_of(modified_));

  EXPECT_EQ(dir_.entries(), before);
}

// Each case feeds one file on standard input; "@x" names the file x of the folder.
TEST_F(Dash, AsAnInputReadsStandardInputOnce) {
  ASSERT_EQ(chip_check_test::run({"render", level_name_, dir_.file("maze.png")}).code, 0);
  const std::string picture = text_of(test_support::read_file(dir_.file("maze.png")));
  const std::string patch = text_of(test_support::read_file(patch_name_));
  const Bytes clean = chip_check_test::clean_level();
  struct Case {
    std::vector<std::string> args;
    // Borrowed, so the bytes must outlive the table. The loop dereferences it without a check, so
    // each case needs one.
    const Bytes* input;
    int code;
    std::string out;  // the whole of standard output; empty: only the lines below
    std::vector<std::string> lines;
  };
  // The last two cases are refusals: diff asks for standard input twice, which is a usage error,
  // and mazes gets a level file in place of a ROM image, which is bad input.
  const Case cases[] = {
      {{"render", "-", "-"}, &level_, 0, picture, {}},
      {{"bps", "apply", "-", "@set.bps", "-"}, &original_, 0, text_of(modified_), {}},
      {{"bps", "create", "-", "@new10A.bin", "-"}, &original_, 0, patch, {}},
      {{"info", "-"},
       &original_,
       0,
       "",
       {"standard input: 16384 bytes", "  CRC32   " + rom::crc32_hex(rom::crc32(original_))}},
      {{"diff", "@10A.bin", "-"},
       &original_,
       0,
       "",
       {"@10A.bin and standard input are equal: 16384 bytes"}},
      {{"lint", "-"}, &clean, 0, "0 warnings in 0 of 1 file\n", {}},
      {{"diff", "-", "-"}, &original_, chip_check::kExitUsage, "", {}},
      {{"mazes", "-", "@10A.bin"}, &level_, chip_check::kExitBadInput, "", {}},
  };
  auto expand = [&](const std::string& word) {
    std::string text = word;
    // A name runs from "@" to the next blank or the end of the text. In "@10A.bin and standard
    // input", at is 0 and end is 8, so the 7 letters of 10A.bin are taken and 8 characters
    // replaced. The search starts over after each replacement, so the folder's path must hold no
    // "@" itself.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
      std::size_t end = text.find(' ', at);
      std::string name = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
      text.replace(at, name.size() + 1, dir_.file(name));
    }
    return text;
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& word : c.args)
      args.push_back(expand(word));
    SCOPED_TRACE(args[0] + " " + args[1]);
    Piped piped = run_with_input(args, text_of(*c.input));
    EXPECT_EQ(piped.code, c.code) << piped.err;
    if (!c.out.empty()) {
      EXPECT_EQ(piped.out, c.out);
    }
    for (const std::string& line : c.lines) {
      const std::string wanted = expand(line);
      // The newline put in front lets the first line match too, and the one on each side of wanted
      // demands a whole line and not a part of one.
      EXPECT_NE(("\n" + piped.out).find("\n" + wanted + "\n"), std::string::npos) << piped.out;
    }
    // A refused command must leave standard output empty, so a reader further down a pipe gets no
    // partial result.
    if (c.code >= chip_check::kExitUsage) {
      EXPECT_EQ(piped.out, "");
    }
  }
}

TEST_F(Dash, IsNoOutputOfACommandThatWritesSeveralFiles) {
  Bytes half(16384, 0xFF);
  std::string a = dir_.write("A.bin", half);
  std::string b = dir_.write("B.bin", half);
  // With a pair of images render fills a folder, unlike the single picture it makes from a level
  // file, so "-" has no meaning here.
  Piped piped = run_with_input({"render", a, b, "-"}, "");
  EXPECT_EQ(piped.code, chip_check::kExitUsage);
  EXPECT_NE(piped.err.find("OUTDIR cannot be standard output (-)"), std::string::npos) << piped.err;
}

#ifndef _WIN32  // Windows has no device that fails every write
// /dev/full takes no byte: every write fails with ENOSPC, as on a full disk.
class FullStandardOutput : public ::testing::Test {
 protected:
  // A failed open leaves fd_ at -1. The destructor then closes nothing, and the test stops at its
  // first assertion.
  FullStandardOutput() : fd_(::open("/dev/full", O_WRONLY | O_CLOEXEC)) {}
  ~FullStandardOutput() override {
    if (fd_ >= 0)
      ::close(fd_);
  }

  Piped run(const std::vector<std::string>& args) {
    std::ostringstream err;
    std::istringstream in;
    int code;
    {
      // buffer is declared before out so that it outlives the stream using it. code is set before
      // either is destroyed, so a write error counts only if it surfaces within the call.
      chip_check::DescriptorBuf buffer(fd_);
      std::ostream out(&buffer);
      code = chip_check::chip_check(args, in, out, err);
    }
    // The device keeps nothing that could be read back, so out is left empty.
    return {code, "", err.str()};
  }

  int fd_;
};

TEST_F(FullStandardOutput, TurnsSuccessAndFindingsIntoCode4AndKeepsFailures) {
  ASSERT_GE(fd_, 0) << "no /dev/full";
  TempDir dir;
  std::string a = dir.write("a.bin", Bytes{1, 2, 3});
  std::string b = dir.write("b.bin", Bytes{1, 2, 4});
  std::string level = dir.write("maze.lvl", chip_check_test::clean_level());
  // err is compared whole, so this message must come once and alone. Its end is the system's own
  // text for ENOSPC.
  const std::string reason = "CHIP_CHECK: standard output: cannot write: No space left on device\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, chip_check::kExitWriteFailed, reason},
      {{"info", a}, chip_check::kExitWriteFailed, reason},
      {{"diff", a, b}, chip_check::kExitWriteFailed, reason},  // 1 on a good stream
      {{"render", level, "-"}, chip_check::kExitWriteFailed, reason},
      {{"info", dir.file("none.bin")},
       chip_check::kExitBadInput,
       "CHIP_CHECK: " + dir.file("none.bin") + ": not found\n"},  // nothing was written out
  };
  for (const Case& c : cases) {
    Piped piped = run(c.args);
    EXPECT_EQ(piped.code, c.code) << c.args[0];
    EXPECT_EQ(piped.err, c.err) << c.args[0];
  }
  // Only the three input files remain: no run may leave a file behind.
  EXPECT_EQ(dir.entries().size(), 3u);
}

#endif

// With SIGPIPE ignored, a write to a pipe nobody reads fails with EPIPE: the reader has what it
// wanted, so the command's own code stands and nothing is said. (Windows has no SIGPIPE: the
// write fails with EPIPE there always.)
TEST(ClosedPipe, IsNoFailure) {
  int ends[2];
#ifdef _WIN32
  ASSERT_EQ(::_pipe(ends, 4096, _O_BINARY), 0);
  ::_close(ends[0]);
#else
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // The default action of SIGPIPE would end the whole test process at the first write. The old
  // handler is kept so that later tests find it unchanged.
  auto old_handler = std::signal(SIGPIPE, SIG_IGN);
#endif
  std::ostringstream err;
  std::istringstream in;
  int code;
  {
    // The block ends before ends[1] is closed, so buffer is destroyed while its descriptor is
    // still open.
    chip_check::DescriptorBuf buffer(ends[1]);
    std::ostream out(&buffer);
    code = chip_check::chip_check(std::vector<std::string>{"--help"}, in, out, err);
  }
#ifdef _WIN32
  ::_close(ends[1]);
#else
  // Restored only after buffer is gone, so a write made during its destruction could not raise a
  // deadly signal either.
  std::signal(SIGPIPE, old_handler);
  ::close(ends[1]);
#endif
  // Unlike the full device, which turns the same --help into kExitWriteFailed, a reader that has
  // left keeps the code at 0.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err.str(), "");
}

TEST(Version, IsTheProjectsVersion) {
  auto outcome = chip_check_test::run({"--version"});
  EXPECT_EQ(outcome.code, 0);
  // The version macro is the build's own, so the expected text follows it. Starting with a
  // std::string is what lets + join the pieces.
  EXPECT_EQ(outcome.out,
            std::string("CHIP_CHECK (Dunmarrow tools) ") + DUNMARROW_PROJECT_VERSION + "\n");
}

}  // namespace
