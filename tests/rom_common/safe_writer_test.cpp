/*
 * Runs rom::write_file and rom::write_files against real files in a temporary folder and checks
 * both the returned error, which is empty on success, and what is left on disk. Failures come from
 * /dev/full or from a FileOps object that the writer uses while a ScopedFileOps for it lives.
 * Comparing the whole folder listing catches stray files as well as wrong content. The largest
 * test counts the calls of a faultless run first, then repeats the write with each of those calls
 * failing.
 */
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
  // Shorter than the old 5000 bytes, so a writer that overwrote in place without truncating would
  // leave 3997 old bytes behind and fail the comparison.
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
  // The link's target is relative, so it resolves against the link's folder and not the working
  // directory.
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
  // Renaming a temporary over the device would have left a regular file under its name.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(SafeWriter, AFailedSpecialOutputLeavesTheRegularOnesUnchanged) {
  TempDir dir;
  Bytes old(7, 7);
  std::string regular = dir.write("keep.bin", old);
  Bytes fresh(20, 1);
  // Bytes sent to a device cannot be staged and renamed, so its failure has to surface before
  // keep.bin is replaced, or that replacement has to be undone.
  rom::OutputFile outputs[] = {{"/dev/full", fresh}, {regular, fresh}};
  ASSERT_TRUE(rom::write_files(outputs));
  EXPECT_EQ(test_support::read_file(regular), old);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.bin"});
}

// Every system call of a two-file write, failed in turn, once and for ever after: each target
// is either wholly old or wholly new, each old content survives (where it is not at its name,
// the error's note names the file that keeps it) and every other file left is named there too.
TEST(SafeWriter, AnyFailingStepLeavesOldOrNewContentAndNoUnreportedFile) {
  Bytes old_a(50, 0xAA), old_b(60, 0xBB);
  Bytes new_a = test_support::pattern(1003, 1), new_b = test_support::pattern(700, 2);
  int total_calls = 0;
  {
    TempDir dir;
    dir.write("a", old_a);
    dir.write("b", old_b);
    FailingFileOps never;
    rom::ScopedFileOps scope(never);
    rom::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
    ASSERT_FALSE(rom::write_files(outputs));
    total_calls = never.calls();
  }
  // Guards the sweep below: if the writer bypassed the installed operations, the count would be 0
  // and the loops would test nothing.
  ASSERT_GT(total_calls, 6);
  for (Mode mode : {Mode::kOnce, Mode::kForEver}) {
    // Calls are numbered from 1. With n = 3, the first mode fails call 3 alone, so the undo steps
    // can still work; the second also fails everything after it, the undo included.
    for (int n = 1; n <= total_calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + (mode == Mode::kOnce ? " once" : " on"));
      TempDir dir;
      dir.write("a", old_a);
      dir.write("b", old_b);
      FailingFileOps ops(n, mode);
      rom::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
      std::optional<rom::WriteError> failed;
      {
        rom::ScopedFileOps scope(ops);
        failed = rom::write_files(outputs);
      }
      Bytes a = test_support::read_file(dir.file("a"));
      Bytes b = test_support::read_file(dir.file("b"));
      ASSERT_TRUE(failed);
      EXPECT_EQ(failed->code, EIO);
      EXPECT_TRUE(a == old_a || a == new_a);
      EXPECT_TRUE(b == old_b || b == new_b);
      // After a single failure the undo can succeed, so unless the note says that a file is
      // written, both targets must be back to their old content.
      if (mode == Mode::kOnce && failed->note.find(" is written.") == std::string::npos) {
        EXPECT_EQ(a, old_a);
        EXPECT_EQ(b, old_b);
      }
      // Old content also counts as accounted for when the note declares its target written, since
      // it was then replaced as asked. Otherwise the loop below must find it in a leftover file.
      bool old_a_kept =
          a == old_a || failed->note.find(dir.file("a") + " is written.") != std::string::npos;
      bool old_b_kept =
          b == old_b || failed->note.find(dir.file("b") + " is written.") != std::string::npos;
      for (const std::string& entry : dir.entries()) {
        if (entry == "a" || entry == "b")
          continue;
        EXPECT_NE(failed->note.find(dir.file(entry)), std::string::npos)
            << entry << " is left and not reported: " << failed->note;
        Bytes kept = test_support::read_file(dir.file(entry));
        old_a_kept |= kept == old_a;
        old_b_kept |= kept == old_b;
      }
      EXPECT_TRUE(old_a_kept && old_b_kept) << "an old file is lost";
    }
  }
}

TEST(SafeWriter, NoRoomIsReportedWithTheNameAsGiven) {
  TempDir dir;
  // Only write fails; the other operations are inherited, so any file made before the failure is
  // real and must be removed again for the listing to be empty.
  struct NoRoom : rom::FileOps {
    ssize_t write(int, const void*, std::size_t) override {
      errno = ENOSPC;
      return -1;
    }
  } full;
  rom::ScopedFileOps scope(full);
  auto failed = rom::write_file(dir.file("x"), Bytes(10, 0));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, dir.file("x"));
  EXPECT_EQ(failed->code, ENOSPC);
  EXPECT_EQ(failed->reason(), "No space left on device");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
