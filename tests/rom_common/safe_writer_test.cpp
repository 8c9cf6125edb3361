#include "rom_common/safe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

using test_support::FailingFileOps;
using Mode = FailingFileOps::Mode;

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
    FailingFileOps never;
    rom::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
    ASSERT_FALSE(rom::write_files(outputs, never));
    total_calls = never.calls();
  }
  ASSERT_GT(total_calls, 6);
  for (int n = 1; n <= total_calls; ++n) {
    TempDir dir;
    dir.write("a", old_a);
    dir.write("b", old_b);
    FailingFileOps ops(n, Mode::kForEver);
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
  FailingFileOps full(2, Mode::kForEver, ENOSPC);  // the open succeeds, the first write fails
  auto failed = rom::write_file(dir.file("x"), Bytes(10, 0), full);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, dir.file("x"));
  EXPECT_EQ(failed->code, ENOSPC);
  EXPECT_EQ(failed->reason(), "No space left on device");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
