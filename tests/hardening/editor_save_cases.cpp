/*
 * Puts an editor's Save through awkward file names, failing system calls and a full disk, calling
 * it through the `save` callback and judging it by the error texts it returns and by what is on
 * disk afterwards. Each Save target is set up in a fresh temporary folder, while the same editor
 * serves all the runs, so a failed Save must not disturb its state. `editor.saved` is the
 * reference for a new file's content. The failing-call sweep first counts the calls of a
 * successful Save, then repeats the Save with each of them failing in turn.
 */
#include "tests/hardening/editor_save_cases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>

#include "rom_files/safe_writer.h"
#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/hardening/guarded_run.h"
#include "tests/hardening/pipe_reader.h"
#include "tests/hardening/small_disk.h"
#include "tests/hardening/unprivileged.h"
#include "tests/support/failing_platform.h"
#include "tests/support/temp_dir.h"

namespace hardening {

using test_support::FailingPlatform;

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

enum class Name {
  kNew,
  kLonger,
  kMissingFolder,
  kReadOnlyFolder,
  kFolder,
  kDevFull,
  kDevNull,
  kLink,
  kPipe,
  kDevice,
  kOwned,
  kReadOnlyFile,
  kPipeWithoutReader,
  kLinkLoop,
};

// One row of the name table: `name` picks both the set-up before the Save and the check after it,
// `what` labels a failure.
struct NameCase {
  const char* what;
  Name name;
  const char* error;  // the error box's text; empty when the Save succeeds
};

const Bytes kOld(5000, 0xEE);

}  // namespace

// The first switch builds the target and may redirect `path`; the second checks what the Save did
// to the folder. A new name needs a row in the table, and a branch in the second switch if its
// Save changes the folder or sends bytes to a reader.
void check_save_names(const EditorUnderTest& editor) {
  const NameCase cases[] = {
      {"a new file", Name::kNew, ""},
      {"an existing longer file", Name::kLonger, ""},
      {"a file in a missing folder", Name::kMissingFolder, "Invalid filename."},
      {"a file in a read-only folder", Name::kReadOnlyFolder, "File access denied."},
      {"a folder", Name::kFolder, "File access denied."},
      {"/dev/full", Name::kDevFull, "Disk full."},
      {"/dev/null", Name::kDevNull, ""},
      {"a symbolic link", Name::kLink, ""},
      {"a named pipe with a reader", Name::kPipe, ""},
      {"a private character device", Name::kDevice, ""},
      {"a file of another owner and mode", Name::kOwned, ""},
      {"a read-only file in a writable folder", Name::kReadOnlyFile, "File access denied."},
      {"a named pipe that nothing reads", Name::kPipeWithoutReader, "I/O error 6."},
      {"a link loop", Name::kLinkLoop, "I/O error 40."},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    // The cases run without the superuser's rights must still reach this folder, so that the
    // refusal comes from the read-only folder or file inside it.
    open_to_everyone(dir.path());
    const std::string x = dir.file("x");
    std::string path = x;
    std::optional<PipeReader> reader;
    switch (c.name) {
      case Name::kNew:
        break;
      case Name::kLonger:
      case Name::kOwned:
        // The uncommon mode 0604 makes a file recreated with default permissions show up in the
        // mode comparison below.
        write_bytes(x, kOld);
        ::chmod(x.c_str(), 0604);
        // Only the superuser can give a file away; for another user this case still checks that
        // mode and owner are kept.
        if (c.name == Name::kOwned && ::geteuid() == 0) {
          ASSERT_EQ(::chown(x.c_str(), 65534, 65534), 0);
        }
        break;
      case Name::kMissingFolder:
        path = dir.file("nowhere/x");
        break;
      case Name::kReadOnlyFolder:
        fs::create_directory(dir.file("ro"));
        // Mode 0555: the folder can be listed and searched, but no entry can be created in it.
        fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        path = dir.file("ro/x");
        break;
      case Name::kFolder:
        fs::create_directory(x);
        break;
      case Name::kDevFull:
        path = "/dev/full";
        break;
      case Name::kDevNull:
        path = "/dev/null";
        break;
      case Name::kLink:
        write_bytes(dir.file("real"), kOld);
        // The target is relative, so it is resolved from the link's own folder.
        fs::create_symlink("real", dir.file("link"));
        path = dir.file("link");
        break;
      case Name::kPipe:
        ASSERT_EQ(::mkfifo(x.c_str(), 0600), 0);
        reader.emplace(x);
        break;
      case Name::kReadOnlyFile:
        write_bytes(x, kOld);
        ::chmod(x.c_str(), 0444);
        break;
      case Name::kPipeWithoutReader:
        // With no reader, a non-blocking open for writing fails with ENXIO, which is 6 on Linux,
        // hence "I/O error 6."; a blocking open would hang here.
        ASSERT_EQ(::mkfifo(x.c_str(), 0600), 0);
        break;
      case Name::kLinkLoop:
        // The link points to itself, so following it ends in ELOOP, 40 on Linux.
        fs::create_symlink("x", x);
        break;
      case Name::kDevice:
        // Making a device node needs privileges. Because this one lies inside the folder, the
        // snapshots would show a Save that replaced it with a regular file, which they cannot do
        // for /dev/null itself.
        if (::mknod(x.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
          GTEST_SKIP() << "mknod of a copy of /dev/null: " << std::strerror(errno);
        }
        break;
    }
    const Snapshot before = snapshot_folder(dir.path());

    Strings errors;
    // Permission bits do not stop root, so these two Saves run without its rights; the assertion
    // makes sure a refusal is really possible before the Save is judged.
    if (c.name == Name::kReadOnlyFolder || c.name == Name::kReadOnlyFile) {
      ScopedUnprivileged nobody;
      ASSERT_TRUE(nobody.refused_like_anyone());
      errors = editor.save(path);
    } else {
      errors = editor.save(path);
    }
    const Snapshot after = snapshot_folder(dir.path());

    // An empty `error` means that no box at all may appear, not a box with empty text.
    EXPECT_EQ(errors, *c.error ? Strings{c.error} : Strings{});
    const Strings changed = changed_entries(before, after);
    switch (c.name) {
      case Name::kNew:
      case Name::kLonger:
      case Name::kOwned:
        ASSERT_EQ(changed, Strings{"x"});
        // Comparing the whole content also catches a tail of the 5000 old bytes left behind a
        // shorter new file.
        EXPECT_EQ(after.at("x").bytes, editor.saved);
        // A new file has no entry in `before`, where `at` would throw.
        if (c.name != Name::kNew) {
          EXPECT_EQ(after.at("x").mode, before.at("x").mode);
          EXPECT_EQ(after.at("x").owner, before.at("x").owner);
          EXPECT_EQ(after.at("x").group, before.at("x").group);
        }
        break;
      case Name::kLink:
        ASSERT_EQ(changed, Strings{"real"}) << "the link stays as it was";
        EXPECT_EQ(after.at("real").bytes, editor.saved);
        break;
      case Name::kPipe:
        EXPECT_EQ(reader->finish(), editor.saved);
        EXPECT_EQ(changed, Strings{});
        break;
      // Refused Saves and device targets must leave the folder untouched.
      default:
        EXPECT_EQ(changed, Strings{});
        break;
    }
  }
}

namespace {

using Mode = FailingPlatform::Mode;

// How the calls fail, and the error box's text for it. (An interruption for ever, with no
// signal behind it, is a lock that is never free: the writer waits, as it waits for one.)
struct CallFailure {
  int code;
  Mode mode;
  const char* box;
};

// EIO and EINTR have no wording of their own in the box and appear by number, 5 and 4.
const CallFailure kCallFailures[] = {
    {EIO, Mode::kOnce, "I/O error 5."},           {EIO, Mode::kForEver, "I/O error 5."},
    {ENOSPC, Mode::kOnce, "Disk full."},          {ENOSPC, Mode::kForEver, "Disk full."},
    {EACCES, Mode::kOnce, "File access denied."}, {EACCES, Mode::kForEver, "File access denied."},
    {EINTR, Mode::kOnce, "I/O error 4."},
};

// The error box has a fixed text and cannot say where a file was left, so the clean-up calls
// are spared; the console sweep fails them too.
constexpr auto kSpare = FailingPlatform::Spare::kCleanUp;

// Makes call `n` of one Save fail, once or from then on, and checks that the file is wholly old or
// wholly new.
void check_save_failing_at(const EditorUnderTest& editor, bool over_old, int n,
                           const CallFailure& failure) {
  test_support::TempDir dir;
  if (over_old)
    write_bytes(dir.file("x"), kOld);
  FailingPlatform ops(n, failure.mode, failure.code, kSpare);
  Strings errors;
  {
    files::ScopedPlatform scope(ops);
    errors = editor.save(dir.file("x"));
  }
  const Strings entries = dir.entries();
  // Any extra name makes this false while `entries` is not empty, so a leftover temporary file
  // fails the next check.
  const bool present = entries == Strings{"x"};
  EXPECT_TRUE(present || entries.empty()) << "a temporary file is left";
  const Bytes now = present ? test_support::read_file(dir.file("x")) : Bytes{};
  // Without an earlier file, "old" means that there is still none.
  const bool old = over_old ? present && now == kOld : !present;
  const bool fresh = present && now == editor.saved;
  // An interrupted call may be retried unnoticed or reported. Without a box the new file must be
  // there, and the checks below, which expect a box, do not apply.
  if (failure.code == EINTR && errors.empty()) {
    EXPECT_TRUE(fresh) << "a call made again succeeded, but the file is not the new one";
    return;
  }
  EXPECT_EQ(errors, Strings{failure.box});
  EXPECT_EQ(editor.shown(), editor.saved) << "a failed Save changed what the window holds";
  if (failure.mode == Mode::kOnce) {
    EXPECT_TRUE(old) << "a single failure leaves the file as it was";
  } else {
    // When later calls fail too, the old file may be impossible to put back, so a complete new one
    // is accepted here.
    EXPECT_TRUE(old || fresh) << "the file is neither old nor new";
  }
  // The box says which: one that gives the failure alone, with no note of a file written or
  // kept, means the file is as it was.
  if (errors == Strings{failure.box}) {
    EXPECT_TRUE(old) << "the box says nothing was written, but the file is new";
  }
}

}  // namespace

// Old and new targets are counted separately, since their Saves may make different numbers of
// calls. With 10 calls, the seven failures give 70 Saves for that target.
void check_save_with_failing_calls(const EditorUnderTest& editor) {
  for (bool over_old : {true, false}) {
    int calls = 0;
    {
      test_support::TempDir dir;
      if (over_old)
        write_bytes(dir.file("x"), kOld);
      // INT_MAX is out of reach, so no call fails; `kSpare` is the same as in the failing runs, so
      // that `n` means the same call in both.
      FailingPlatform counting(INT_MAX, Mode::kOnce, EIO, kSpare);
      files::ScopedPlatform scope(counting);
      ASSERT_EQ(editor.save(dir.file("x")), Strings{});
      calls = counting.calls();
    }
    // With zero calls the loops below would run nothing and the test would pass without checking
    // anything.
    ASSERT_GT(calls, 0) << "Save does not write through files::write_files";
    for (const CallFailure& failure : kCallFailures) {
      for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string(over_old ? "over an old file, " : "a new file, ") + "call " +
                     std::to_string(n) + (failure.mode == Mode::kOnce ? " once" : " on") +
                     " with " + std::strerror(failure.code));
        check_save_failing_at(editor, over_old, n, failure);
      }
    }
  }
}

void check_save_on_a_full_disk(const EditorUnderTest& editor) {
  test_support::TempDir dir;
  fs::create_directory(dir.file("small"));
  SmallDisk disk(dir.file("small"));
  if (disk.unavailable())
    GTEST_SKIP() << *disk.unavailable();
  // The old file must be written before the disk is filled, while there is still room for it.
  write_bytes(dir.file("small/x"), Bytes(100, 0x11));
  disk.fill_leaving(0);
  const Snapshot before = snapshot_folder(dir.path());
  struct statvfs st {};
  ::statvfs(dir.file("small").c_str(), &st);
  // The free block count also reveals space held by a deleted file that is still open, which a
  // folder snapshot cannot show.
  const auto free_before = st.f_bfree;

  EXPECT_EQ(editor.save(dir.file("small/x")), Strings{"Disk full."});
  EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), Strings{});
  ::statvfs(dir.file("small").c_str(), &st);
  EXPECT_EQ(st.f_bfree, free_before) << "the failed Save holds on to room";

  // The same editor saves again after its failure, to show that the failed attempt left nothing
  // that blocks a later one.
  disk.empty();
  EXPECT_EQ(editor.save(dir.file("small/x")), Strings{}) << "with room again, Save works";
  EXPECT_EQ(test_support::read_file(dir.file("small/x")), editor.saved);
}

}  // namespace hardening
