#include "rom_common/safe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

// Fails the n-th system call the writer makes (counting from 1), and every one after it.
class FailingOps : public rom::FileOps {
 public:
  explicit FailingOps(int fail_at, int code = EIO) : fail_at_(fail_at), code_(code) {}
  int calls() const { return calls_; }

  int open(const char* p, int f, mode_t m) override { return fail() ? -1 : FileOps::open(p, f, m); }
  ssize_t write(int fd, const void* d, std::size_t s) override {
    return fail() ? -1 : FileOps::write(fd, d, s);
  }
  int fsync(int fd) override { return fail() ? -1 : FileOps::fsync(fd); }
  int fchmod(int fd, mode_t m) override { return fail() ? -1 : FileOps::fchmod(fd, m); }
  int close(int fd) override {
    // The descriptor is released either way, as close(2) does.
    bool failing = fail();
    FileOps::close(fd);
    return failing ? -1 : 0;
  }
  int rename(const char* a, const char* b) override { return fail() ? -1 : FileOps::rename(a, b); }

 private:
  bool fail() {
    if (++calls_ < fail_at_)
      return false;
    errno = code_;
    return true;
  }
  int fail_at_;
  int code_;
  int calls_ = 0;
};

TEST(SafeWriter, ReplacesAFileAndKeepsItsMode) {
  TempDir dir;
  std::string target = dir.write("level.lvl", Bytes(5000, 9));
  ::chmod(target.c_str(), 0640);
  Bytes fresh = test_support::pattern(1003, 1);
  ASSERT_FALSE(rom::write_file(target, fresh));
  EXPECT_EQ(test_support::read_file(target), fresh);
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"level.lvl"});
}

TEST(SafeWriter, WritesThroughASymbolicLinkAndKeepsTheLink) {
  TempDir dir;
  std::string real = dir.write("real.bin", Bytes(3, 1));
  std::filesystem::create_symlink("real.bin", dir.file("link.bin"));
  Bytes fresh = test_support::pattern(10, 2);
  ASSERT_FALSE(rom::write_file(dir.file("link.bin"), fresh));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bin")));
  EXPECT_EQ(test_support::read_file(real), fresh);
}

TEST(SafeWriter, SpecialFilesAreWrittenInPlace) {
  EXPECT_FALSE(rom::write_file("/dev/null", Bytes(10, 1)));
  auto full = rom::write_file("/dev/full", Bytes(10, 1));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->code, ENOSPC);
  EXPECT_EQ(full->path, "/dev/full");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(SafeWriter, AFailedSpecialOutputLeavesTheRegularOnesUnchanged) {
  TempDir dir;
  Bytes old(7, 7);
  std::string regular = dir.write("keep.bin", old);
  Bytes fresh(20, 1);
  rom::OutputFile outputs[] = {{"/dev/full", fresh}, {regular, fresh}};
  ASSERT_TRUE(rom::write_files(outputs));
  EXPECT_EQ(test_support::read_file(regular), old);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.bin"});
}

// Every system call of a two-file write, failed in turn: each target is either wholly old or
// wholly new, and no temporary file stays behind.
TEST(SafeWriter, AnyFailingStepLeavesOldOrNewContentAndNoTemporary) {
  Bytes old_a(50, 0xAA), old_b(60, 0xBB);
  Bytes new_a = test_support::pattern(1003, 1), new_b = test_support::pattern(700, 2);
  int total_calls = 0;
  {
    TempDir dir;
    dir.write("a", old_a);
    dir.write("b", old_b);
    FailingOps never(1 << 30);
    rom::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
    ASSERT_FALSE(rom::write_files(outputs, never));
    total_calls = never.calls();
  }
  ASSERT_GT(total_calls, 6);
  for (int n = 1; n <= total_calls; ++n) {
    TempDir dir;
    dir.write("a", old_a);
    dir.write("b", old_b);
    FailingOps ops(n);
    rom::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
    auto failed = rom::write_files(outputs, ops);
    ASSERT_TRUE(failed) << "call " << n;
    Bytes a = test_support::read_file(dir.file("a"));
    Bytes b = test_support::read_file(dir.file("b"));
    EXPECT_TRUE(a == old_a || a == new_a) << "call " << n;
    EXPECT_TRUE(b == old_b || b == new_b) << "call " << n;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b"})) << "call " << n;
  }
}

TEST(SafeWriter, NoRoomIsReportedWithTheNameAsGiven) {
  TempDir dir;
  FailingOps full(2, ENOSPC);  // the open succeeds, the first write fails
  auto failed = rom::write_file(dir.file("x"), Bytes(10, 0), full);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, dir.file("x"));
  EXPECT_EQ(failed->code, ENOSPC);
  EXPECT_EQ(failed->reason(), "No space left on device");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
