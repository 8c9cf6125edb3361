#include "rom_files/safe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/unprivileged.h"
#include "tests/support/failing_platform.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

using test_support::FailingPlatform;
using Mode = FailingPlatform::Mode;

TEST(SafeWriter, ReplacesAFileAndKeepsItsMode) {
  TempDir dir;
  std::string target = dir.write("level.lvl", Bytes(5000, 9));
  ::chmod(target.c_str(), 0640);
  Bytes fresh = test_support::pattern(1003, 1);
  ASSERT_FALSE(files::write_file(target, fresh));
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
  ASSERT_FALSE(files::write_file(dir.file("link.bin"), fresh));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bin")));
  EXPECT_EQ(test_support::read_file(real), fresh);
}

TEST(SafeWriter, SpecialFilesAreWrittenInPlace) {
  EXPECT_FALSE(files::write_file("/dev/null", Bytes(10, 1)));
  auto full = files::write_file("/dev/full", Bytes(10, 1));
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
  files::OutputFile outputs[] = {{"/dev/full", fresh}, {regular, fresh}};
  ASSERT_TRUE(files::write_files(outputs));
  EXPECT_EQ(test_support::read_file(regular), old);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.bin"});
}

// Every system call of a two-file write, failed in turn, once and for ever after, with each
// code a disk, a permission or a signal gives: each target is either wholly old or wholly new,
// each old content survives (where it is not at its name, the error's note names the file that
// keeps it) and every other file left is named there too. An interrupted call that the writer
// makes again may then succeed: the write is whole. (An interruption for ever, with no signal
// behind it, is a lock or a pipe that never has room: the writer waits, as it waits for them.)
TEST(SafeWriter, AnyFailingStepLeavesOldOrNewContentAndNoUnreportedFile) {
  Bytes old_a(50, 0xAA), old_b(60, 0xBB);
  Bytes new_a = test_support::pattern(1003, 1), new_b = test_support::pattern(700, 2);
  int total_calls = 0;
  {
    TempDir dir;
    dir.write("a", old_a);
    dir.write("b", old_b);
    FailingPlatform never;
    files::ScopedPlatform scope(never);
    files::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
    ASSERT_FALSE(files::write_files(outputs));
    total_calls = never.calls();
  }
  ASSERT_GT(total_calls, 6);
  for (const test_support::SweptFailure& f : test_support::kSweptFailures) {
    for (int n = 1; n <= total_calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + (f.mode == Mode::kOnce ? " once" : " on") +
                   " with " + std::strerror(f.code));
      TempDir dir;
      dir.write("a", old_a);
      dir.write("b", old_b);
      FailingPlatform ops(n, f.mode, f.code);
      files::OutputFile outputs[] = {{dir.file("a"), new_a}, {dir.file("b"), new_b}};
      std::optional<files::WriteError> failed;
      {
        files::ScopedPlatform scope(ops);
        failed = files::write_files(outputs);
      }
      Bytes a = test_support::read_file(dir.file("a"));
      Bytes b = test_support::read_file(dir.file("b"));
      if (f.code == EINTR && !failed) {
        EXPECT_EQ(a, new_a);
        EXPECT_EQ(b, new_b);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b"}));
        continue;
      }
      ASSERT_TRUE(failed);
      EXPECT_EQ(failed->code, f.code);
      EXPECT_TRUE(a == old_a || a == new_a);
      EXPECT_TRUE(b == old_b || b == new_b);
      if (f.mode == Mode::kOnce && failed->note.find(" is written.") == std::string::npos) {
        EXPECT_EQ(a, old_a);
        EXPECT_EQ(b, old_b);
      }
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

// A name that leads to another file by the time the system gives it back (another run renamed
// a file over it meanwhile) is looked up again: a few such changes cost nothing, a name that
// never settles fails before anything is written.
TEST(SafeWriter, ANameThatChangedWhileLookedUpIsLookedUpAgain) {
  struct Changing : test_support::FailingPlatform {
    std::optional<std::string> kernel_name(files::Handle handle,
                                           const std::string& opened_as) override {
      if (changes > 0) {
        --changes;
        return std::nullopt;
      }
      return FailingPlatform::kernel_name(handle, opened_as);
    }
    int changes = 0;
  };
  struct Case {
    const char* what;
    bool old_file;
    int changes;
    bool written;
  };
  const Case cases[] = {
      {"an old file, three changes", true, 3, true},
      {"a new file in a folder, three changes", false, 3, true},
      {"an old file that never settles", true, INT_MAX, false},
      {"a folder that never settles", false, INT_MAX, false},
  };
  const Bytes old(10, 1), fresh = test_support::pattern(300, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.old_file)
      dir.write("x", old);
    Changing ops;
    ops.changes = c.changes;
    std::optional<files::WriteError> failed;
    {
      files::ScopedPlatform scope(ops);
      failed = files::write_file(dir.file("x"), fresh);
    }
    EXPECT_EQ(failed.has_value(), !c.written);
    if (failed) {
      EXPECT_EQ(failed->code, ESTALE);
      EXPECT_EQ(failed->action, "open");
      for (const std::string& call : ops.log())
        EXPECT_EQ(call, "open") << "more than a look-up was made";
    }
    const std::vector<std::string> left = dir.entries();
    if (c.written || c.old_file) {
      EXPECT_EQ(left, std::vector<std::string>{"x"});
      EXPECT_EQ(test_support::read_file(dir.file("x")), c.written ? fresh : old);
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

TEST(SafeWriter, NoRoomIsReportedWithTheNameAsGiven) {
  TempDir dir;
  struct NoRoom : test_support::FailingPlatform {
    files::Outcome<std::size_t> write(files::Handle, std::span<const std::uint8_t>) override {
      return {0, ENOSPC};
    }
  } full;
  files::ScopedPlatform scope(full);
  auto failed = files::write_file(dir.file("x"), Bytes(10, 0));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, dir.file("x"));
  EXPECT_EQ(failed->code, ENOSPC);
  EXPECT_EQ(failed->reason(), "No space left on device");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace

namespace {

using test_support::TempDir;

struct DescriptorCase {
  const char* what;
  bool pipe;            // a pipe, else a regular file holding a transcript
  const char* pattern;  // the name, %d the descriptor
};

// A name of a descriptor means that descriptor: its file keeps what it held and gets the bytes
// after it, at its offset, and stays the same file; a pipe gets them whole.
TEST(SafeWriter, ADescriptorNameIsWrittenThroughThatDescriptor) {
  const DescriptorCase cases[] = {
      {"/dev/fd/N to a file", false, "/dev/fd/%d"},
      {"/proc/self/fd/N to a file", false, "/proc/self/fd/%d"},
      {"/dev/fd/N to a pipe", true, "/dev/fd/%d"},
  };
  const Bytes fresh = test_support::pattern(1003, 4);
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    int fds[2] = {-1, -1};
    std::string log;
    if (c.pipe) {
      ASSERT_EQ(::pipe(fds), 0);
    } else {
      log = dir.write("log.txt", Bytes{'h', 'i', '\n'});
      fds[1] = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_GE(fds[1], 0);
    }
    struct stat before {};
    ::fstat(fds[1], &before);
    char name[64];
    std::snprintf(name, sizeof name, c.pattern, fds[1]);
    EXPECT_FALSE(files::write_file(name, fresh));
    struct stat after {};
    EXPECT_EQ(::fstat(fds[1], &after), 0) << "the descriptor stays open";
    EXPECT_EQ(after.st_ino, before.st_ino);
    ::close(fds[1]);
    Bytes got;
    if (c.pipe) {
      std::uint8_t buffer[4096];
      ssize_t n;
      while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        got.insert(got.end(), buffer, buffer + n);
      ::close(fds[0]);
      EXPECT_EQ(got, fresh);
    } else {
      got = test_support::read_file(log);
      Bytes expected{'h', 'i', '\n'};
      expected.insert(expected.end(), fresh.begin(), fresh.end());
      EXPECT_EQ(got, expected);
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"log.txt"});
    }
  }
}

TEST(SafeWriter, ADescriptorThatIsNotOpenIsRefused) {
  auto failed = files::write_file("/dev/fd/987", Bytes(3, 1));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, EBADF);
}

struct LinkCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name -> target
  std::vector<std::string> outputs;
  int code;                          // 0: written
  bool clash;                        // refused as two names of one file
  std::vector<std::string> entries;  // the folder afterwards
};

// Links are followed by the kernel: a loop fails, a link to a file not made yet makes that file
// and stays a link, and two outputs that lead to one file are refused before anything is
// written, however the links go.
TEST(SafeWriter, LinksAreFollowedAsTheKernelFollowsThem) {
  const LinkCase cases[] = {
      {"a loop", {{"loop", "loop"}}, {"loop"}, ELOOP, false, {"loop"}},
      {"a loop of two", {{"x", "y"}, {"y", "x"}}, {"x"}, ELOOP, false, {"x", "y"}},
      {"a link to a file not made yet",
       {{"lnk", "made.bin"}},
       {"lnk"},
       0,
       false,
       {"lnk", "made.bin"}},
      {"a link to another output's new file",
       {{"lnk", "5A.bin"}},
       {"lnk", "5A.bin"},
       0,
       true,
       {"lnk"}},
      {"the same the other way round", {{"lnk", "5A.bin"}}, {"5A.bin", "lnk"}, 0, true, {"lnk"}},
      {"two links to one new file",
       {{"l1", "t"}, {"l2", "t"}},
       {"l1", "l2"},
       0,
       true,
       {"l1", "l2"}},
  };
  const Bytes fresh = test_support::pattern(40, 3);
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, target] : c.links)
      std::filesystem::create_symlink(target, dir.file(name));
    std::vector<files::OutputFile> outputs;
    for (const std::string& name : c.outputs)
      outputs.push_back({dir.file(name), fresh});
    auto failed = files::write_files(outputs);
    if (c.code == 0 && !c.clash) {
      EXPECT_FALSE(failed);
    } else {
      ASSERT_TRUE(failed);
      EXPECT_EQ(failed->code, c.code);
      EXPECT_EQ(failed->clash.has_value(), c.clash);
    }
    EXPECT_EQ(dir.entries(), c.entries);
    for (const auto& [name, target] : c.links)
      EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
  }
}

// A file of mode 0600 never has its new content readable by others, not even for a moment.
TEST(SafeWriter, TheTemporaryOfAPrivateFileIsNeverReadableByOthers) {
  TempDir dir;
  std::string target = dir.write("secret.lvl", Bytes(10, 1));
  ::chmod(target.c_str(), 0600);
  struct Watching : test_support::FailingPlatform {
    files::Outcome<std::size_t> write(files::Handle handle,
                                      std::span<const std::uint8_t> bytes) override {
      struct stat st {};
      if (::fstat(static_cast<int>(handle.value), &st) == 0 && S_ISREG(st.st_mode))
        widest |= st.st_mode & 0777;
      return FailingPlatform::write(handle, bytes.first(std::min<std::size_t>(bytes.size(), 100)));
    }
    mode_t widest = 0;
  } ops;
  {
    files::ScopedPlatform scope(ops);
    ASSERT_FALSE(files::write_file(target, test_support::pattern(1003, 1)));
  }
  EXPECT_NE(ops.widest, 0u) << "no write was seen";
  EXPECT_EQ(ops.widest & 077, 0u);
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Where no hard link can be made, a copy keeps each old file, so a failed rename is undone all
// the same; with no failure the copies go again.
TEST(SafeWriter, WithoutHardLinksACopyKeepsTheOldFiles) {
  struct NoLinks : test_support::FailingPlatform {
    using FailingPlatform::FailingPlatform;
    int hard_link(const std::string&, const std::string&) override { return EPERM; }
    int rename(const std::string& from, const std::string& to) override {
      if (++renames == fail_rename)
        return EIO;
      return FailingPlatform::rename(from, to);
    }
    int renames = 0;
    int fail_rename = 0;
  };
  const Bytes old_a(50, 0xAA), old_b(60, 0xBB), fresh = test_support::pattern(300, 1);
  for (int fail_rename : {0, 2}) {
    SCOPED_TRACE(fail_rename ? "the second rename fails" : "nothing fails");
    TempDir dir;
    dir.write("a", old_a);
    dir.write("b", old_b);
    NoLinks ops;
    ops.fail_rename = fail_rename;
    files::OutputFile outputs[] = {{dir.file("a"), fresh}, {dir.file("b"), fresh}};
    std::optional<files::WriteError> failed;
    {
      files::ScopedPlatform scope(ops);
      failed = files::write_files(outputs);
    }
    EXPECT_EQ(failed.has_value(), fail_rename != 0);
    EXPECT_EQ(test_support::read_file(dir.file("a")), fail_rename ? old_a : fresh);
    EXPECT_EQ(test_support::read_file(dir.file("b")), fail_rename ? old_b : fresh);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b"}));
  }
}

// An existing output this process may not write is refused as the kernel would refuse an open
// for writing, though its folder would let the writer replace it.
TEST(SafeWriter, AReadOnlyOutputIsRefusedThoughItsFolderIsWritable) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::string target = dir.write("ro.bin", Bytes(5, 5));
  ::chmod(target.c_str(), 0444);
  hardening::ScopedUnprivileged nobody;
  if (!nobody.refused_like_anyone())
    GTEST_SKIP() << "cannot drop the superuser's rights here";
  auto failed = files::write_file(target, Bytes(9, 9));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, EACCES);
  EXPECT_EQ(test_support::read_file(target), Bytes(5, 5));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ro.bin"});
}

}  // namespace

namespace {

// A link that another user planted in a sticky world-writable folder (as /tmp) is not followed
// when the kernel protects such links: the writer lets the kernel follow links, so the file it
// points at stays as it was.
TEST(SafeWriter, ALinkPlantedInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "planting a link of another user needs the superuser";
  TempDir dir;
  std::string secret = dir.write("secret", Bytes(8, 0x5A));
  ::chmod(secret.c_str(), 0600);
  std::filesystem::create_directory(dir.file("shared"));
  ::chmod(dir.file("shared").c_str(), 01777);
  std::string planted = dir.file("shared/out.lvl");
  std::filesystem::create_symlink(secret, planted);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);

  auto failed = files::write_file(planted, Bytes(1003, 1));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, EACCES);
  EXPECT_EQ(test_support::read_file(secret), Bytes(8, 0x5A));
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"secret", "shared"}));
}

}  // namespace

namespace {

struct RaceCase {
  const char* what;
  bool fail_folder_sync;  // else the first write of the run's new content fails
};

// A run writing through a link to a file not made yet, while another run writes the same file
// between its look-up and its lock, then fails: the other run's file, complete by then, stays.
TEST(SafeWriter, ARunThatFailsKeepsTheFileAnotherRunMadeThroughTheSameLink) {
  const RaceCase cases[] = {
      {"the write fails", false},
      {"the folder sync fails after the rename", true},
  };
  struct Racing : test_support::FailingPlatform {
    int try_lock(files::Handle folder, files::LockKind kind) override {
      if (other_run) {
        auto run = std::move(other_run);
        other_run = nullptr;
        run();
      }
      return FailingPlatform::try_lock(folder, kind);
    }
    files::Outcome<std::size_t> write(files::Handle handle,
                                      std::span<const std::uint8_t> bytes) override {
      if (fail_folder_sync)
        return FailingPlatform::write(handle, bytes);
      return {0, EIO};
    }
    int sync_folder(files::Handle folder) override {
      return fail_folder_sync ? EIO : FailingPlatform::sync_folder(folder);
    }
    std::function<void()> other_run;
    bool fail_folder_sync = false;
  };
  const Bytes first = test_support::pattern(1003, 1), second = test_support::pattern(1003, 2);
  for (const RaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_symlink("made.lvl", dir.file("lnk"));
    std::optional<files::WriteError> other_failed = files::WriteError{};
    Racing ops;
    ops.fail_folder_sync = c.fail_folder_sync;
    ops.other_run = [&] {
      files::ScopedPlatform scope(files::system_platform());
      other_failed = files::write_file(dir.file("lnk"), first);
    };
    std::optional<files::WriteError> failed;
    {
      files::ScopedPlatform scope(ops);
      failed = files::write_file(dir.file("lnk"), second);
    }
    EXPECT_FALSE(other_failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"lnk", "made.lvl"}));
    if (std::filesystem::exists(dir.file("made.lvl"))) {
      EXPECT_EQ(test_support::read_file(dir.file("made.lvl")), first);
    }
  }
}

}  // namespace

namespace {

// A folder whose sync fails is what the error names, as the user would name it, not the first
// output; every output is put back.
TEST(SafeWriter, AFailedFolderSyncNamesTheFolder) {
  struct FailingSync : FailingPlatform {
    int sync_folder(files::Handle folder) override {
      auto status = FailingPlatform::status(folder);
      if (status && status.value.id.index == failing_index)
        return EIO;
      return FailingPlatform::sync_folder(folder);
    }
    std::uint64_t failing_index = 0;
  };
  TempDir dir;
  std::filesystem::create_directory(dir.file("first"));
  std::filesystem::create_directory(dir.file("second"));
  const std::string a = dir.write("first/a.bin", Bytes(5, 1));
  const std::string b = dir.write("second/b.bin", Bytes(5, 2));
  FailingSync ops;
  struct stat second {};
  ASSERT_EQ(::stat(dir.file("second").c_str(), &second), 0);
  ops.failing_index = second.st_ino;
  const Bytes fresh = test_support::pattern(1003, 4);
  const std::vector<files::OutputFile> outputs{{a, fresh}, {b, fresh}};
  std::optional<files::WriteError> failed;
  {
    files::ScopedPlatform scope(ops);
    failed = files::write_files(outputs);
  }
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, dir.file("second") + "/");
  EXPECT_EQ(failed->code, EIO);
  EXPECT_EQ(test_support::read_file(a), Bytes(5, 1));
  EXPECT_EQ(test_support::read_file(b), Bytes(5, 2));
}

// A file replaced in a folder that gives new files its own group (set-group-ID) keeps the
// group it had, as it keeps its owner.
TEST(SafeWriter, AReplacedFileKeepsItsGroupInAFolderThatGivesItsOwn) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a folder another group needs the superuser";
  TempDir dir;
  std::filesystem::create_directory(dir.file("shared"));
  ASSERT_EQ(::chown(dir.file("shared").c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(dir.file("shared").c_str(), 02775), 0);
  std::string target = dir.write("shared/level.lvl", Bytes(10, 1));
  ASSERT_EQ(::chown(target.c_str(), ::geteuid(), ::getegid()), 0);
  ASSERT_FALSE(files::write_file(target, test_support::pattern(1003, 1)));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_gid, ::getegid());
}

}  // namespace
