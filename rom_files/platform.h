// The file layer's one seam to the operating system: every call that file_io, the folder locks
// and the writer make to it goes through a Platform. Private to rom_files (its own sources and
// the tests see it); the public headers name no type of any platform.
//
// Names are UTF-8 std::strings as the user gave them; an open file is an opaque Handle; a
// failure is an errno-like code (the <cerrno> numbers, whatever the platform), never 0.
// Each platform's side lives in its own source: platform_posix.cpp (Linux and the BSDs) and
// platform_win.cpp (Windows). Tests make the writer's calls fail by putting a Platform of their
// own in its place (ScopedPlatform), on both systems alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace files {

// An open file of the platform's own kind: a descriptor on POSIX, a HANDLE on Windows.
struct Handle {
  std::intptr_t value = -1;
  bool open() const { return value != -1; }
};

// A value, or the errno-like code of the call that failed to give it.
template <class T>
struct Outcome {
  T value{};
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

enum class FileKind { kRegular, kFolder, kLink, kPipe, kSocket, kDevice, kOther };

// What makes a file the one it is, whatever name leads to it: its device and inode on POSIX,
// its volume serial number and file index on Windows. Ordered, so locks can be taken in one
// fixed order.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// What the writer and the readers need of a file's status.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  FileId id;
  bool identified = true;  // false where the system gives no identity (Windows' pipes, consoles)
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // since the epoch
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // the permission bits with set-id and sticky (07777); on Windows
                           // 0444 for a read-only file, else 0666
  std::uint64_t links = 1;
};

enum class OpenFor {
  kLookUp,        // the file a name leads to, to learn what it is: neither read nor written
  kLookUpFolder,  // the same for a folder; fails with ENOTDIR on anything else
  kReading,       // an existing file, without waiting for a partner, never a controlling tty
  kWriting,       // the same for writing
  kCreating,      // for writing, made (mode 0600) when missing, following links as any program
  kCreatingNew,   // made here and now (mode 0600), never through a link: EEXIST if it exists
  kLocking,       // a folder, to lock it
};

enum class LockKind { kShared, kExclusive };

class SignalHold {
 public:
  virtual ~SignalHold() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The handle that a name of an open descriptor means ("/dev/stdout", "/dev/fd/N", ...),
  // written directly and never closed by the writer; nothing for any other name.
  virtual std::optional<Handle> descriptor_named(const std::string& path) = 0;

  // The handle of the C runtime's descriptor `fd` (1 is standard output), never closed here.
  virtual Handle descriptor(int fd) = 0;

  virtual Outcome<Handle> open(const std::string& path, OpenFor how) = 0;
  // Opens the very file `looked_up` leads to again (`path`: its name, where the platform
  // cannot reopen a handle); kReading or kWriting.
  virtual Outcome<Handle> reopen(Handle looked_up, const std::string& path, OpenFor how) = 0;
  // Closes a handle whose writes or changes must be known to have reached the file.
  virtual int close(Handle handle) = 0;
  // Closes a handle that was opened only to look up, check, read or lock.
  virtual void release(Handle handle) = 0;

  // `follow`: the file a link leads to; else the link itself.
  virtual Outcome<FileStatus> status(const std::string& path, bool follow) = 0;
  virtual Outcome<FileStatus> status(Handle handle) = 0;
  // What a symbolic link says, as it was made (not resolved): EINVAL for a name that is no
  // link, and where the platform does not read links.
  virtual Outcome<std::string> read_link(const std::string& path) = 0;
  // The name the system gives an open file, links resolved, as an absolute name; nothing when
  // that name no longer leads to this file (another run renamed a file over it meanwhile).
  virtual std::optional<std::string> kernel_name(Handle handle, const std::string& opened_as) = 0;

  // Reads what is there now: 0 at the end; EAGAIN from a handle that would have to wait.
  virtual Outcome<std::size_t> read(Handle handle, std::span<std::uint8_t> into) = 0;
  // Waits at most `wait_ms` for bytes to read: 0 when some came, else ETIMEDOUT or the error.
  virtual int wait_readable(Handle handle, int wait_ms) = 0;
  // Writes part or all of the bytes; EAGAIN from a handle that would have to wait.
  virtual Outcome<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) = 0;
  // Waits at most `wait_ms` for room to write: 0 when there is, else ETIMEDOUT or the error.
  virtual int wait_writable(Handle handle, int wait_ms) = 0;
  // From now on, writes to the handle wait for room (it was opened without waiting).
  virtual int set_waiting(Handle handle) = 0;
  virtual int sync(Handle handle) = 0;

  // A folder's sync, after the renames in it: 0 or EINVAL where there is nothing to sync.
  virtual int sync_folder(Handle folder) = 0;

  // The old file's attributes onto a new one. Where replace() carries them over itself
  // (Windows), these change nothing and succeed.
  virtual int set_mode(Handle handle, std::uint32_t mode) = 0;
  virtual int set_owner(Handle handle, std::uint32_t owner, std::uint32_t group) = 0;
  // Copies the extended attributes (ACLs among them) of the file named `from`, not following
  // a link, onto the open file; a file system without them is no failure.
  virtual int copy_extended_attributes(const std::string& from, Handle to) = 0;

  // Takes the lock without waiting: EWOULDBLOCK when another holds one that excludes it.
  virtual int try_lock(Handle folder, LockKind kind) = 0;
  // Lets a lock go, the folder staying open (closing a handle lets its lock go too).
  virtual int unlock(Handle folder) = 0;

  // The names in a folder, "." and ".." left out, in the system's order.
  virtual Outcome<std::vector<std::string>> folder_entries(const std::string& path) = 0;
  // Makes a folder as any program makes one: EEXIST when the name is taken.
  virtual int make_folder(const std::string& path) = 0;
  // Removes an empty folder.
  virtual int remove_folder(const std::string& path) = 0;

  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // A second name of the file: EEXIST when `to` exists; EPERM, EMLINK, ENOTSUP or EOPNOTSUPP
  // where the file system makes none.
  virtual int hard_link(const std::string& from, const std::string& to) = 0;

  // How an old file is kept while the renames go on. false: the writer keeps it first under
  // a second name (hard_link, or a copy), and rename() puts the new file over it (POSIX).
  // true: replace() puts the new file in place and leaves the old one under `keep_as`
  // itself, its attributes carried over (Windows' ReplaceFileW).
  virtual bool replace_keeps_old() = 0;
  // Puts `from` in place of the existing `to`, the old file left as `keep_as`. On failure
  // `to` is the old file as before, unless `old_left` is set: then it is at `keep_as`.
  virtual int replace(const std::string& from, const std::string& to, const std::string& keep_as,
                      bool& old_left) = 0;

  // A name's folder and its last part as this system reads them: "." for a bare name, the
  // root for a name in the root.
  virtual std::pair<std::string, std::string> split_name(const std::string& path) = 0;
  virtual std::string join(const std::string& dir, const std::string& name) = 0;
  // The form in which two names in one folder are compared: as they are on POSIX, case folded
  // on Windows.
  virtual std::string name_key(const std::string& name) = 0;

  // The permission bits that the process takes away from the files it makes.
  virtual std::uint32_t creation_mask() = 0;
  // The user whose rights this process has.
  virtual std::uint32_t user() = 0;
  // Tells the processes apart, for drawing names of their own.
  virtual std::uint64_t process_id() = 0;
  virtual void pause_briefly() = 0;

  // Holds off the signals that would end the process (SIGINT, SIGTERM, SIGHUP) and a pipe's
  // SIGPIPE while the returned hold lives (on Windows the console's control events: Ctrl+C,
  // Ctrl+Break, closing the console): one that comes only marks the process (signal_came),
  // and makes a call that waits fail with EINTR. When the hold ends, the signal takes its
  // course. Holds nest.
  virtual std::unique_ptr<SignalHold> hold_signals() = 0;
  virtual bool signal_came() = 0;
  // How a signal that came during a hold takes its course when the hold ends: raised again on
  // POSIX; on Windows the process ends as Ctrl+C would end it. A hold ends through the
  // writer's platform, so a test's platform sees it.
  virtual void end_by_signal(int signal) = 0;
};

// The environment's value of `name`, if it is set.
std::optional<std::string> environment_value(const char* name);
// Milliseconds on a clock that only goes forward, for measuring waits.
std::int64_t monotonic_ms();

// The platform for reading inputs and locking their folders.
Platform& system_platform();
// The platform for the writer: the innermost ScopedPlatform's, else the system's.
Platform& writer_platform();

// Puts `platform` in the system's place for every write_files (and write_file) made while it
// lives, in this process, by whatever writer of the suite: the console dialogues and the
// editors' Save alike. Scopes nest; the innermost wins, and the one before it comes back when
// it ends. The platform must outlive the scope. Not for use from more than one thread at a time.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace files
