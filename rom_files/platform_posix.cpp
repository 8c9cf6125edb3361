// The POSIX side of the seam (rom_files/platform.h).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "rom_files/answers.h"
#include "rom_files/command_line.h"
#include "rom_files/platform.h"

namespace files {

namespace {

// ---- signals

volatile std::sig_atomic_t caught_signal = 0;

// Does no more than store a sig_atomic_t, which a handler may do at any point of the program. A
// second signal overwrites the first, so the last one to come is the one that takes its course.
extern "C" void note_signal(int signal) {
  caught_signal = signal;
}

// SIGPIPE: a pipe output whose reader has gone; the write then fails with EPIPE.
constexpr std::array<int, 4> kHeldSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A signal only marks the run, without SA_RESTART, so a blocking call returns EINTR; one that
// is ignored stays ignored.
class HeldSignals : public SignalHold {
 public:
  // Only the outermost hold starts unmarked: a signal that came during a hold around this one
  // must still take its course.
  HeldSignals() {
    if (depth_++ == 0)
      caught_signal = 0;
    for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
      struct sigaction mine {};
      mine.sa_handler = note_signal;
      sigemptyset(&mine.sa_mask);
      ::sigaction(kHeldSignals[i], nullptr, &previous_[i]);
      // The old action is read before ours is put in, since SIG_IGN must be left alone. installed_
      // remembers which signals were changed, and the destructor puts back just those.
      installed_[i] =
          previous_[i].sa_handler != SIG_IGN && ::sigaction(kHeldSignals[i], &mine, nullptr) == 0;
    }
  }
  // The mark is cleared before the signal is raised again: a hold around this one, whose
  // handler is back, is marked anew.
  ~HeldSignals() override {
    // The old handlers go back before the signal is raised, or our own would catch it again. With
    // two holds nested, a SIGTERM in the inner one is raised into the outer one's note_signal and
    // marks it; when the outer one ends, it is raised again and meets the action from before both.
    for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
      if (installed_[i])
        ::sigaction(kHeldSignals[i], &previous_[i], nullptr);
    }
    --depth_;
    const int came = caught_signal;
    caught_signal = 0;
    if (came != 0)
      writer_platform().end_by_signal(came);
  }

  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  std::array<struct sigaction, kHeldSignals.size()> previous_{};
  std::array<bool, kHeldSignals.size()> installed_{};
  // Counts the living holds of the whole process. Like caught_signal it is shared without a lock,
  // so holds belong on one thread.
  static inline int depth_ = 0;
};

// ---- files

int fd_of(Handle handle) {
  return static_cast<int>(handle.value);
}

Handle handle_of(int fd) {
  return Handle{fd};
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode))
    return FileKind::kRegular;
  if (S_ISDIR(mode))
    return FileKind::kFolder;
  if (S_ISLNK(mode))
    return FileKind::kLink;
  if (S_ISFIFO(mode))
    return FileKind::kPipe;
  if (S_ISSOCK(mode))
    return FileKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return FileKind::kDevice;
  return FileKind::kOther;
}

// st_mode holds the file's type and its permissions together: kind_of takes the type, and the mask
// keeps the rest, so 0100644 becomes 0644. A time of 2 s and 5 ns becomes 2000000005.
FileStatus status_of(const struct stat& st) {
  FileStatus status;
  status.kind = kind_of(st.st_mode);
  status.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.mode = st.st_mode & 07777;
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  return status;
}

// This and the three helpers below turn a system call's result into the seam's form. They read
// errno at once, before another call can change it.
Outcome<FileStatus> stat_outcome(int result, const struct stat& st) {
  if (result != 0)
    return {{}, errno};
  return {status_of(st), 0};
}

Outcome<Handle> opened(int fd) {
  if (fd < 0)
    return {{}, errno};
  return {handle_of(fd), 0};
}

int done(int result) {
  return result == 0 ? 0 : errno;
}

// 0 is a success: for a read it means the end of the file.
Outcome<std::size_t> counted(ssize_t n) {
  if (n < 0)
    return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

// Opening this name leads to the file behind the descriptor, even after that file was renamed.
std::string proc_name(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// O_CLOEXEC is in every set, so a program started from this process inherits none of these files.
int flags_for(OpenFor how) {
  switch (how) {
    case OpenFor::kLookUp:
      // O_PATH needs no permission to read the file and does not wait on a pipe. The handle serves
      // for status() and reopen(); read() and write() on it fail with EBADF.
      return O_PATH | O_CLOEXEC;
    case OpenFor::kLookUpFolder:
      return O_PATH | O_DIRECTORY | O_CLOEXEC;
    case OpenFor::kReading:
      return O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    case OpenFor::kWriting:
      // With O_NONBLOCK, opening a pipe that has no reader fails with ENXIO instead of waiting for
      // one.
      return O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    case OpenFor::kCreating:
      return O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    case OpenFor::kCreatingNew:
      // O_EXCL makes the call fail if anything has the name, a dangling link included. A file just
      // made is a regular one, so O_NONBLOCK is not needed.
      return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    case OpenFor::kLocking:
      return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

// A hang-up or an error on the descriptor also counts as ready and gives 0; the read or write that
// follows then reports it. A signal during the wait gives EINTR, which is passed on and not
// retried here.
int wait_for(int fd, short events, int wait_ms) {
  pollfd wait{fd, events, 0};
  int ready = ::poll(&wait, 1, wait_ms);
  if (ready > 0)
    return 0;
  return ready == 0 ? ETIMEDOUT : errno;
}

class PosixPlatform : public Platform {
 public:
  std::optional<Handle> descriptor_named(const std::string& path) override {
    if (path == "/dev/stdout")
      return handle_of(1);
    if (path == "/dev/stderr")
      return handle_of(2);
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
      // At most nine digits are taken: 999999999 fits an int, so std::stoi below cannot overflow
      // and throw. A bare "/dev/fd/" is no descriptor name.
      if (!path.starts_with(prefix) || path.size() == prefix.size() ||
          path.size() > prefix.size() + 9)
        continue;
      std::string_view digits = std::string_view(path).substr(prefix.size());
      // std::stoi alone would also take "+1" or "1x", so each character is checked first. Whether
      // the descriptor is open is not checked.
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      return handle_of(std::stoi(std::string(digits)));
    }
    return std::nullopt;
  }

  Handle descriptor(int fd) override { return handle_of(fd); }

  Outcome<Handle> open(const std::string& path, OpenFor how) override {
    const bool creates = how == OpenFor::kCreating || how == OpenFor::kCreatingNew;
    // The umask may still take bits away from 0600. Without O_CREAT the mode is ignored.
    return opened(::open(path.c_str(), flags_for(how), creates ? 0600 : 0));
  }

  Outcome<Handle> reopen(Handle looked_up, const std::string& path, OpenFor how) override {
    // An O_PATH handle cannot be turned into a readable one, so the file is opened anew through
    // its /proc name, which still leads to it when `path` has come to mean another file.
    int fd = ::open(proc_name(fd_of(looked_up)).c_str(), flags_for(how), 0);
    if (fd < 0 && errno == ENOENT)
      fd = ::open(path.c_str(), flags_for(how), 0);  // no /proc
    return opened(fd);
  }

  int close(Handle handle) override { return done(::close(fd_of(handle))); }
  void release(Handle handle) override { ::close(fd_of(handle)); }

  Outcome<FileStatus> status(const std::string& path, bool follow) override {
    struct stat st {};
    // st goes by reference, so stat_outcome sees what the call filled in, whichever argument is
    // evaluated first.
    return stat_outcome(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st), st);
  }
  Outcome<FileStatus> status(Handle handle) override {
    struct stat st {};
    return stat_outcome(::fstat(fd_of(handle), &st), st);
  }
  Outcome<std::string> read_link(const std::string& path) override {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0)
      return {{}, errno};
    // readlink cuts a long target short without saying so. A full buffer may therefore be a cut
    // one and is refused; the spare byte lets a target of exactly PATH_MAX bytes through.
    if (static_cast<std::size_t>(n) == buffer.size())
      return {{}, ENAMETOOLONG};
    return {std::string(buffer.data(), static_cast<std::size_t>(n)), 0};
  }

  // Where /proc is not mounted, the name it was opened by is resolved instead.
  std::optional<std::string> kernel_name(Handle handle, const std::string& opened_as) override {
    std::vector<char> buffer(PATH_MAX + 1);
    std::string name;
    ssize_t n = ::readlink(proc_name(fd_of(handle)).c_str(), buffer.data(), PATH_MAX);
    // A pipe or socket reads as something like "pipe:[123]", which is no path, so it takes the
    // realpath branch.
    if (n > 0 && buffer[0] == '/') {
      name.assign(buffer.data(), static_cast<std::size_t>(n));
    } else if (::realpath(opened_as.c_str(), buffer.data()) != nullptr) {
      name = buffer.data();
    } else {
      return std::nullopt;
    }
    struct stat opened {
    }, named{};
    // A name alone proves nothing: for a deleted file the system adds " (deleted)" to it, and
    // another file may have taken the place. lstat is used because links are already resolved, so
    // a link found there now is a different file.
    if (::fstat(fd_of(handle), &opened) != 0 || ::lstat(name.c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      return std::nullopt;
    }
    return name;
  }

  Outcome<std::size_t> read(Handle handle, std::span<std::uint8_t> into) override {
    return counted(::read(fd_of(handle), into.data(), into.size()));
  }
  int wait_readable(Handle handle, int wait_ms) override {
    return wait_for(fd_of(handle), POLLIN, wait_ms);
  }
  Outcome<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override {
    return counted(::write(fd_of(handle), bytes.data(), bytes.size()));
  }
  int wait_writable(Handle handle, int wait_ms) override {
    return wait_for(fd_of(handle), POLLOUT, wait_ms);
  }
  int set_waiting(Handle handle) override {
    const int fd = fd_of(handle);
    // The other status flags are read first and kept, since F_SETFL replaces them all.
    return done(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK));
  }
  int sync(Handle handle) override { return done(::fsync(fd_of(handle))); }
  // The folder must come from kLocking: fsync and flock refuse the O_PATH handle of kLookUpFolder
  // with EBADF.
  int sync_folder(Handle folder) override { return sync(folder); }

  int set_mode(Handle handle, std::uint32_t mode) override {
    // fchmod sets the bits exactly, without the umask that open() is subject to.
    return done(::fchmod(fd_of(handle), static_cast<mode_t>(mode)));
  }
  // A change of owner can clear the set-id bits, so a caller that wants them kept calls set_mode
  // after this.
  int set_owner(Handle handle, std::uint32_t owner, std::uint32_t group) override {
    return done(::fchown(fd_of(handle), static_cast<uid_t>(owner), static_cast<gid_t>(group)));
  }

  // Asks for the size of the list, then for the list, then does the same for each value. It stops
  // at the first failure, leaving the attributes copied so far on the new file.
  int copy_extended_attributes(const std::string& from, Handle to) override {
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size < 0)
      return errno == ENOTSUP ? 0 : errno;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
      return errno;
    // The list is names each ended by a zero byte: "user.a" and "user.b" take 14 bytes, and the
    // second starts at 7, the first one's length plus 1.
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
      const char* name = names.data() + at;
      at += std::char_traits<char>::length(name) + 1;
      ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
      // An attribute may have an empty value; it is then set without a second lgetxattr.
      std::vector<char> value(length > 0 ? static_cast<std::size_t>(length) : 0);
      if (length < 0 ||
          (length > 0 && ::lgetxattr(from.c_str(), name, value.data(), value.size()) != length)) {
        return errno;
      }
      if (::fsetxattr(fd_of(to), name, value.data(), value.size(), 0) != 0)
        return errno;
    }
    return 0;
  }

  // flock ties the lock to this opening of the folder, so two separate openings exclude each other
  // even within one process.
  int try_lock(Handle folder, LockKind kind) override {
    const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    return done(::flock(fd_of(folder), operation));
  }

  int unlock(Handle folder) override { return done(::flock(fd_of(folder), LOCK_UN)); }

  Outcome<std::vector<std::string>> folder_entries(const std::string& path) override {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
      return {{}, errno};
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // must be 0 beforehand.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..")
        names.emplace_back(name);
    }
    // Saved before closedir, which may set errno itself. On failure the names read so far go back
    // with the error.
    const int error = errno;
    ::closedir(folder);
    return {std::move(names), error};
  }
  // 0777 is what the umask then narrows: with 022 the folder gets 0755.
  int make_folder(const std::string& path) override { return done(::mkdir(path.c_str(), 0777)); }
  int remove_folder(const std::string& path) override { return done(::rmdir(path.c_str())); }

  int rename(const std::string& from, const std::string& to) override {
    return done(::rename(from.c_str(), to.c_str()));
  }
  int remove(const std::string& path) override { return done(::unlink(path.c_str())); }
  int hard_link(const std::string& from, const std::string& to) override {
    return done(::link(from.c_str(), to.c_str()));
  }

  // A rename replaces a file whole but keeps nothing: the writer links the old file first.
  bool replace_keeps_old() override { return false; }
  // The link comes first, so `to` has a file at every moment. If keep_as is taken, the link fails
  // with EEXIST and nothing has changed; if the rename fails, `to` is still the old file, which is
  // why old_left stays false, and keep_as remains as its second name.
  int replace(const std::string& from, const std::string& to, const std::string& keep_as,
              bool& old_left) override {
    old_left = false;
    if (int code = hard_link(to, keep_as))
      return code;
    return rename(from, to);
  }

  // "out/a.png" gives "out" and "a.png", and "/a.png" gives "/" and "a.png". A name that ends in a
  // slash has an empty last part: "out/" gives "out" and "".
  std::pair<std::string, std::string> split_name(const std::string& path) override {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
      return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
  }
  std::string join(const std::string& dir, const std::string& name) override {
    if (dir.empty() || dir.ends_with('/'))
      return dir + name;
    return dir + "/" + name;
  }
  std::string name_key(const std::string& name) override { return name; }

  std::uint32_t creation_mask() override {
    // umask() tells the old mask only by setting a new one, so the old one is put back at once.
    // Between the two calls the process has no mask, so no other thread should be making files
    // then.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  // The effective user, whose rights decide what the process may do to a file.
  std::uint32_t user() override { return ::geteuid(); }
  std::uint64_t process_id() override { return static_cast<std::uint64_t>(::getpid()); }
  // 5000 microseconds, or 5 ms; a signal that is caught can end the pause early.
  void pause_briefly() override { ::usleep(5000); }

  std::unique_ptr<SignalHold> hold_signals() override { return std::make_unique<HeldSignals>(); }
  bool signal_came() override { return caught_signal != 0; }
  void end_by_signal(int signal) override { ::raise(signal); }
};

}  // namespace

// Built on first use, so it is ready even for code that runs before main.
Platform& system_platform() {
  static PosixPlatform platform;
  return platform;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  // Skips the program's own name: an argc of 3 gives two arguments. With an argc of 0 both ends
  // are argv, and the list is empty.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

// The dialogues read and write here exactly as they always have.
std::istream& answers_in() {
  return std::cin;
}
std::ostream& text_out() {
  return std::cout;
}
std::ostream& text_err() {
  return std::cerr;
}

}  // namespace files
