#include "rom_files/safe_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

namespace rom {

int FileOps::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
ssize_t FileOps::read(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}
ssize_t FileOps::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileOps::fsync(int fd) {
  return ::fsync(fd);
}
int FileOps::fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
int FileOps::fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
ssize_t FileOps::listxattr(const char* path, char* names, std::size_t size) {
  return ::llistxattr(path, names, size);
}
ssize_t FileOps::getxattr(const char* path, const char* name, void* value, std::size_t size) {
  return ::lgetxattr(path, name, value, size);
}
int FileOps::fsetxattr(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}
int FileOps::flock(int fd, int operation) {
  return ::flock(fd, operation);
}
int FileOps::close(int fd) {
  return ::close(fd);
}
int FileOps::rename(const char* from, const char* to) {
  return ::rename(from, to);
}
int FileOps::unlink(const char* path) {
  return ::unlink(path);
}
int FileOps::link(const char* from, const char* to) {
  return ::link(from, to);
}

namespace {

FileOps* scoped_ops = nullptr;  // the innermost living ScopedFileOps, if any

FileOps& current_ops() {
  static FileOps system;
  return scoped_ops != nullptr ? *scoped_ops : system;
}

}  // namespace

ScopedFileOps::ScopedFileOps(FileOps& ops) : previous_(scoped_ops) {
  scoped_ops = &ops;
}
ScopedFileOps::~ScopedFileOps() {
  scoped_ops = previous_;
}

namespace {

// ---- signals

volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int signal) {
  caught_signal = signal;
}

// Holds SIGINT, SIGTERM, SIGHUP and SIGPIPE off while it lives (one that is ignored stays ignored):
// a signal only marks the run, without SA_RESTART, so a blocking call returns EINTR. When it
// ends, the dispositions come back and a signal that came is raised again, to take its course.
class SignalGuard {
 public:
  SignalGuard() {
    caught_signal = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction mine {};
      mine.sa_handler = note_signal;
      sigemptyset(&mine.sa_mask);
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      installed_[i] =
          previous_[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &mine, nullptr) == 0;
    }
  }
  ~SignalGuard() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (installed_[i])
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    if (caught_signal != 0)
      ::raise(caught_signal);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  static bool caught() { return caught_signal != 0; }

 private:
  // SIGPIPE: a pipe output whose reader has gone; the write then fails with EPIPE.
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  std::array<struct sigaction, 4> previous_{};
  std::array<bool, 4> installed_{};
};

// ---- names

// The descriptor that a name of the form /dev/stdout, /dev/fd/N or /proc/self/fd/N means.
std::optional<int> descriptor_named(const std::string& path) {
  if (path == "/dev/stdout")
    return 1;
  if (path == "/dev/stderr")
    return 2;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix) || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
      continue;
    std::string_view digits = std::string_view(path).substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    return std::stoi(std::string(digits));
  }
  return std::nullopt;
}

std::string proc_name(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The name the kernel gives an open descriptor: the file it leads to, links resolved. Where
// /proc is not mounted, the name it was opened by is resolved instead. Nothing when that name
// no longer leads to the same file (another run renamed a file over it meanwhile).
std::optional<std::string> kernel_name(int fd, const std::string& opened_as) {
  std::vector<char> buffer(PATH_MAX + 1);
  std::string name;
  ssize_t n = ::readlink(proc_name(fd).c_str(), buffer.data(), PATH_MAX);
  if (n > 0 && buffer[0] == '/') {
    name.assign(buffer.data(), static_cast<std::size_t>(n));
  } else if (::realpath(opened_as.c_str(), buffer.data()) != nullptr) {
    name = buffer.data();
  } else {
    return std::nullopt;
  }
  struct stat opened {
  }, named{};
  if (::fstat(fd, &opened) != 0 || ::lstat(name.c_str(), &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    return std::nullopt;
  }
  return name;
}

std::pair<std::string, std::string> split_name(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// What a name leads to, for telling two names of one file apart: an existing file by its
// device and inode, a file not made yet by its folder's and its own name.
struct Identity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identity_of(const struct stat& st, std::string name = {}) {
  return Identity{true, st.st_dev, st.st_ino, std::move(name)};
}

// The identity of an output name, looked up by the kernel, without making or opening anything
// for writing. A link to a file not made yet stays unknown.
Identity probe(const std::string& path) {
  struct stat st {};
  if (auto fd = descriptor_named(path))
    return ::fstat(*fd, &st) == 0 ? identity_of(st) : Identity{};
  if (::stat(path.c_str(), &st) == 0)
    return identity_of(st);
  if (errno != ENOENT || ::lstat(path.c_str(), &st) == 0)
    return {};
  auto [dir, name] = split_name(path);
  if (name.empty() || ::stat(dir.c_str(), &st) != 0)
    return {};
  return identity_of(st, name);
}

Identity input_identity(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? identity_of(st) : Identity{};
}

std::optional<Clash> first_clash(std::span<const std::string> inputs,
                                 std::span<const std::string> outputs,
                                 std::span<const Identity> ids, bool compare_outputs) {
  std::vector<Identity> input_ids;
  for (const std::string& input : inputs)
    input_ids.push_back(input_identity(input));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!ids[i].known)
      continue;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (ids[i] == input_ids[k])
        return Clash{outputs[i], inputs[k], true};
    }
    for (std::size_t j = 0; j < i && compare_outputs; ++j) {
      if (ids[i] == ids[j])
        return Clash{outputs[i], outputs[j], false};
    }
  }
  return std::nullopt;
}

// ---- one output

enum class Kind {
  kDescriptor,  // a descriptor of the caller's, written directly and left open
  kDirect,      // an existing file that is not regular, opened for writing
  kReplace,     // an existing regular file, replaced
  kCreate,      // a regular file not there before
};

struct Job {
  const OutputFile* output = nullptr;
  Kind kind = Kind::kCreate;
  int fd = -1;               // kDescriptor, kDirect: where the bytes go
  std::string dir;           // kReplace, kCreate: the kernel's name of the folder
  std::string target;        // ... and of the file in it
  struct stat old {};        // kReplace: the file replaced
  bool placeholder = false;  // kCreate: made through a link to a file not made yet
  Identity id;
  std::string temporary;
  std::string backup;  // the old file under a second name, while the renames go on
  bool renamed = false;
};

WriteError error_for(const Job& job, const char* action, int code) {
  WriteError error;
  error.path = job.output->path;
  error.action = action;
  error.code = code;
  return error;
}

// Looks the output's name up and opens what must be opened before anything is written.
std::optional<WriteError> resolve_once(FileOps& ops, Job& job) {
  const std::string& path = job.output->path;
  struct stat st {};
  if (auto fd = descriptor_named(path)) {
    if (::fstat(*fd, &st) != 0)
      return error_for(job, "open", errno);
    job.kind = Kind::kDescriptor;
    job.fd = *fd;
    job.id = identity_of(st);
    return std::nullopt;
  }
  int found = ops.open(path.c_str(), O_PATH | O_CLOEXEC, 0);
  if (found >= 0) {
    bool ok = ::fstat(found, &st) == 0;
    int code = errno;
    std::optional<std::string> name = ok ? kernel_name(found, path) : std::nullopt;
    if (ok && S_ISREG(st.st_mode) && !name)
      code = ESTALE;
    int direct = -1;
    if (ok && !S_ISREG(st.st_mode)) {
      // Opened again through the descriptor, so it is the very file that was looked up.
      constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
      direct = ops.open(proc_name(found).c_str(), kFlags, 0);
      if (direct < 0 && errno == ENOENT)
        direct = ops.open(path.c_str(), kFlags, 0);  // no /proc
      code = errno;
    }
    ::close(found);
    if (!ok || (S_ISREG(st.st_mode) && !name))
      return error_for(job, "open", code);
    job.id = identity_of(st);
    if (!S_ISREG(st.st_mode)) {
      if (direct < 0)
        return error_for(job, "open", code);
      job.kind = Kind::kDirect;
      job.fd = direct;
      // A reader is there; from now on the writes may wait for it.
      ::fcntl(direct, F_SETFL, ::fcntl(direct, F_GETFL) & ~O_NONBLOCK);
      return std::nullopt;
    }
    job.kind = Kind::kReplace;
    job.old = st;
    job.target = *name;
    job.dir = split_name(*name).first;
    return std::nullopt;
  }
  if (errno != ENOENT)
    return error_for(job, "open", errno);

  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link to a file not made yet: the kernel makes the file, following the link as it
    // would for any program, and so gives its name.
    int made = ops.open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (made < 0)
      return error_for(job, "create", errno);
    std::optional<std::string> name =
        ::fstat(made, &st) == 0 ? kernel_name(made, path) : std::nullopt;
    ::close(made);  // an empty file, written later through a temporary file
    if (!name || !S_ISREG(st.st_mode))
      return error_for(job, "create", name ? ENOENT : ESTALE);
    job.kind = Kind::kCreate;
    job.placeholder = st.st_size == 0 && st.st_nlink == 1;
    if (!job.placeholder) {
      job.kind = Kind::kReplace;  // made meanwhile by someone else
      job.old = st;
    }
    job.target = *name;
    job.dir = split_name(*name).first;
    job.id = identity_of(st);
    return std::nullopt;
  }

  auto [dir, name] = split_name(path);
  if (name.empty())
    return error_for(job, "open", ENOENT);
  int folder = ops.open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder < 0)
    return error_for(job, "open", errno);
  bool ok = ::fstat(folder, &st) == 0;
  std::optional<std::string> dir_name = ok ? kernel_name(folder, dir) : std::nullopt;
  ::close(folder);
  if (!dir_name)
    return error_for(job, "open", ESTALE);
  job.kind = Kind::kCreate;
  job.dir = *dir_name;
  job.target = join(*dir_name, name);
  job.id = identity_of(st, name);
  return std::nullopt;
}

// A name that changed while it was looked up (a file renamed over it) is looked up again.
std::optional<WriteError> resolve(FileOps& ops, Job& job) {
  std::optional<WriteError> failed;
  for (int attempt = 0; attempt < 20; ++attempt) {
    failed = resolve_once(ops, job);
    if (!failed || failed->code != ESTALE)
      return failed;
  }
  return failed;
}

// Once the folders are locked: the target as it is now, since another run may have renamed a
// file into place meanwhile.
std::optional<WriteError> refresh(Job& job) {
  if (job.kind != Kind::kReplace && job.kind != Kind::kCreate)
    return std::nullopt;
  struct stat st {};
  if (::lstat(job.target.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return error_for(job, "open", errno);
    job.kind = Kind::kCreate;
    job.placeholder = false;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode))
    return error_for(job, "open", EAGAIN);  // changed under us into something else
  // A new name may have been made meanwhile, by a link of another output too: from now on
  // it is told apart by its inode. A placeholder that another run has written or replaced
  // meanwhile is no longer this run's own: it is kept, as any old file is.
  Identity now = identity_of(st);
  if (job.placeholder && (now != job.id || st.st_size != 0))
    job.placeholder = false;
  job.id = now;
  if (!job.placeholder) {
    job.kind = Kind::kReplace;
    job.old = st;
  }
  return std::nullopt;
}

// An existing file must be one this process may open for writing, as the kernel decides it.
std::optional<WriteError> check_access(FileOps& ops, const Job& job) {
  if (job.kind != Kind::kReplace)
    return std::nullopt;
  int fd = ops.open(job.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0)
    return error_for(job, "open", errno);
  ::close(fd);  // opened only for the kernel's check
  return std::nullopt;
}

std::optional<WriteError> write_all(FileOps& ops, int fd, const Job& job,
                                    std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR && !SignalGuard::caught())
      continue;
    if (n < 0)
      return error_for(job, "write", errno);
    if (n == 0)
      return error_for(job, "write", ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// A short name in the folder that nothing has yet, for a file of the run's own.
std::string random_name(const std::string& dir) {
  static pid_t seeded_for = 0;
  static std::minstd_rand random;
  if (seeded_for != ::getpid()) {  // a child of a fork draws names of its own
    seeded_for = ::getpid();
    random.seed(static_cast<unsigned>(seeded_for) ^ std::random_device{}());
  }
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string base = ".dmw";
  for (int i = 0; i < 6; ++i)
    base += kLetters[random() % 36];
  return join(dir, base);
}

// A new file of a free short name, made by an exclusive create, readable by the owner only.
int make_temporary(FileOps& ops, const std::string& dir, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = random_name(dir);
    int fd = ops.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST)
      break;
  }
  int code = errno;
  name.clear();
  errno = code;
  return -1;
}

// The old file's extended attributes (its ACL among them) onto the new one.
std::optional<int> copy_xattrs(FileOps& ops, const std::string& from, int to) {
  ssize_t size = ops.listxattr(from.c_str(), nullptr, 0);
  if (size < 0)
    return (errno == ENOTSUP) ? std::nullopt : std::optional<int>(errno);
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ops.listxattr(from.c_str(), names.data(), names.size());
  if (size < 0)
    return errno;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    ssize_t length = ops.getxattr(from.c_str(), name, nullptr, 0);
    std::vector<char> value(length > 0 ? static_cast<std::size_t>(length) : 0);
    if (length < 0 ||
        (length > 0 && ops.getxattr(from.c_str(), name, value.data(), value.size()) != length)) {
      return errno;
    }
    if (ops.fsetxattr(to, name, value.data(), value.size()) != 0)
      return errno;
  }
  return std::nullopt;
}

// Owner, mode and extended attributes of the old file, or the creation mode of a new one.
std::optional<WriteError> give_attributes(FileOps& ops, const Job& job, int fd, mode_t umask) {
  if (job.kind != Kind::kReplace) {
    if (ops.fchmod(fd, 0666 & ~umask) != 0)
      return error_for(job, "chmod", errno);
    return std::nullopt;
  }
  // Owner first: changing it may clear set-id bits that the mode then restores. The new file's
  // own group is the folder's where the folder is set-group-ID, not always this process's.
  struct stat made {};
  if (::fstat(fd, &made) != 0)
    return error_for(job, "chown", errno);
  if ((job.old.st_uid != made.st_uid || job.old.st_gid != made.st_gid) &&
      ops.fchown(fd, job.old.st_uid, job.old.st_gid) != 0) {
    return error_for(job, "chown", errno);
  }
  if (ops.fchmod(fd, job.old.st_mode & 07777) != 0)
    return error_for(job, "chmod", errno);
  if (auto code = copy_xattrs(ops, job.target, fd))
    return error_for(job, "copy the attributes of", *code);
  return std::nullopt;
}

// Writes one output completely into a temporary file beside its target.
std::optional<WriteError> prepare(FileOps& ops, Job& job, mode_t umask) {
  int fd = make_temporary(ops, job.dir, job.temporary);
  if (fd < 0)
    return error_for(job, "create", errno);
  auto failed = write_all(ops, fd, job, job.output->bytes);
  if (!failed)
    failed = give_attributes(ops, job, fd, umask);
  if (!failed && ops.fsync(fd) != 0)
    failed = error_for(job, "sync", errno);
  if (ops.close(fd) != 0 && !failed)
    failed = error_for(job, "close", errno);
  return failed;
}

// A copy of the old file beside it, for a file system without hard links.
bool copy_old(FileOps& ops, Job& job, mode_t umask) {
  int from = ops.open(job.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (from < 0)
    return false;
  Bytes bytes;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ops.read(from, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0)
      bytes.insert(bytes.end(), buffer, buffer + n);
  }
  (void)ops.close(from);
  if (n < 0 || bytes.size() != static_cast<std::size_t>(job.old.st_size))
    return false;
  int to = make_temporary(ops, job.dir, job.backup);
  if (to < 0)
    return false;
  bool ok = !write_all(ops, to, job, bytes) && !give_attributes(ops, job, to, umask) &&
            ops.fsync(to) == 0;
  ok = ops.close(to) == 0 && ok;
  if (!ok) {
    if (ops.unlink(job.backup.c_str()) == 0)
      job.backup.clear();
  }
  return ok;
}

// Keeps the file that a rename is about to replace under a second name, so it can come back:
// a hard link, or a copy where none can be made.
std::optional<WriteError> keep_old(FileOps& ops, Job& job, mode_t umask) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = random_name(job.dir);
    if (ops.link(job.target.c_str(), name.c_str()) == 0) {
      job.backup = name;
      return std::nullopt;
    }
    if (errno != EEXIST)
      break;
  }
  // Only a file system that makes no hard links (or none to this file) calls for a copy; any
  // other failure is one to report.
  int code = errno;
  bool no_links = code == EPERM || code == EMLINK || code == ENOTSUP || code == EOPNOTSUPP;
  if (!no_links || !copy_old(ops, job, umask))
    return error_for(job, "keep the old file of", code);
  return std::nullopt;
}

constexpr useconds_t kLockPauseUs = 5000;

class Commit {
 public:
  Commit(FileOps& ops, std::vector<Job>& jobs) : ops_(ops), jobs_(jobs) {}
  ~Commit() {
    for (int fd : locks_)
      ::close(fd);
    for (Job& job : jobs_) {
      if (job.kind == Kind::kDirect && job.fd >= 0)
        (void)ops_.close(job.fd);
    }
  }
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  // Locks every output folder, in the order of their device and inode numbers, so two runs
  // never wait for each other. A folder this process may not read is written unlocked.
  std::optional<WriteError> lock() {
    std::vector<std::tuple<dev_t, ino_t, int, const Job*>> folders;
    for (const Job& job : jobs_) {
      if (job.dir.empty())
        continue;
      int fd = ::open(job.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat st {};
      if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
          ::close(fd);
        continue;
      }
      folders.emplace_back(st.st_dev, st.st_ino, fd, &job);
    }
    std::sort(folders.begin(), folders.end());
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const auto& [device, inode, fd, job] = folders[i];
      if (i > 0 && std::get<0>(folders[i - 1]) == device && std::get<1>(folders[i - 1]) == inode) {
        ::close(fd);
        continue;
      }
      locks_.push_back(fd);
      // Tried without blocking, and again after a pause: a signal that comes just before a
      // blocking call would not end its wait.
      while (ops_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || SignalGuard::caught())
          return error_for(*job, "lock the folder of", SignalGuard::caught() ? EINTR : errno);
        ::usleep(kLockPauseUs);
      }
    }
    return std::nullopt;
  }

  // A folder that cannot be synced may lose the renames, so its failure undoes them.
  void sync_folders(std::optional<WriteError>& failed) {
    for (int fd : locks_) {
      // EINVAL: a file system that syncs no folders.
      if (ops_.fsync(fd) != 0 && errno != EINVAL && !failed)
        failed = error_for(jobs_.front(), "sync the folder of", errno);
    }
  }

  // The sentences that report every output renamed into place.
  std::string written() const {
    std::string sentences;
    for (const Job& job : jobs_) {
      if (job.renamed)
        sentences += job.output->path + " is written.  ";
    }
    return sentences;
  }

  // After a failure: every output renamed goes back to what was there, and every file of the
  // run's own is removed, except an old file that could not be put back.
  void undo(WriteError& failed) {
    for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job) {
      if (!job->renamed)
        continue;
      if (job->kind == Kind::kReplace) {
        if (job->backup.empty()) {
          failed.note += job->output->path + " is written.  ";
        } else if (ops_.rename(job->backup.c_str(), job->target.c_str()) == 0) {
          job->backup.clear();
          job->renamed = false;
        } else {
          failed.note += "The old " + job->output->path + " is kept as " + job->backup + ".  ";
          job->backup.clear();  // the only copy: never removed
        }
      } else if (ops_.unlink(job->target.c_str()) == 0) {
        job->renamed = false;
      } else {
        failed.note += job->output->path + " is written.  ";
      }
    }
    remove_own_files(failed);
  }

  // The temporary files, placeholders and kept old files of a run that failed; a failure to
  // remove one is added to the error's note.
  void remove_own_files(WriteError& failed) {
    for (Job& job : jobs_) {
      if (!job.renamed)
        remove(job.temporary, "unfinished new ", job, failed);
      remove(job.backup, "old ", job, failed);
      if (job.placeholder && !job.renamed)
        remove(job.target, "empty new ", job, failed);
      job.temporary.clear();
      job.backup.clear();
    }
  }

  // Once every output is in place: removes the kept old files. Should the first removal fail,
  // every output is put back (each old file is still there to come back); a later one leaves
  // the outputs written and says where the old file is.
  std::optional<WriteError> remove_kept() {
    bool removed_any = false;
    std::optional<WriteError> failed;
    for (Job& job : jobs_) {
      if (job.backup.empty())
        continue;
      if (ops_.unlink(job.backup.c_str()) == 0 || errno == ENOENT) {
        job.backup.clear();
        removed_any = true;
        continue;
      }
      failed = error_for(job, "remove the old file of", errno);
      if (!removed_any) {
        undo(*failed);
        return failed;
      }
      failed->note = written();
      remove_own_files(*failed);
      return failed;
    }
    return failed;
  }

 private:
  void remove(const std::string& name, const char* what, const Job& job, WriteError& failed) {
    if (name.empty() || ops_.unlink(name.c_str()) == 0 || errno == ENOENT)
      return;
    failed.note += "The " + std::string(what) + job.output->path + " is left as " + name + ".  ";
  }

  FileOps& ops_;
  std::vector<Job>& jobs_;
  std::vector<int> locks_;
};

mode_t current_umask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

WriteError interrupted(const Job& job) {
  return error_for(job, "write", EINTR);
}

}  // namespace

std::optional<Clash> find_clash(std::span<const std::string> inputs,
                                std::span<const std::string> outputs, bool compare_outputs) {
  std::vector<Identity> ids;
  for (const std::string& output : outputs)
    ids.push_back(probe(output));
  return first_clash(inputs, outputs, ids, compare_outputs);
}

std::optional<WriteError> write_files(std::span<const OutputFile> outputs,
                                      std::span<const std::string> inputs) {
  FileOps& ops = current_ops();
  std::vector<Job> jobs(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    jobs[i].output = &outputs[i];
    // The system takes a name only up to a zero byte: no file can have such a name.
    if (outputs[i].path.find('\0') != std::string::npos)
      return error_for(jobs[i], "open", EINVAL);
  }
  SignalGuard signals;
  Commit commit(ops, jobs);
  auto fail = [&](WriteError error) -> std::optional<WriteError> {
    commit.remove_own_files(error);
    return error;
  };

  for (Job& job : jobs) {
    if (auto failed = resolve(ops, job))
      return fail(*failed);
  }
  if (jobs.empty())
    return std::nullopt;
  if (auto failed = commit.lock())
    return fail(*failed);
  for (Job& job : jobs) {
    if (auto failed = refresh(job))
      return fail(*failed);
  }
  std::vector<std::string> names;
  std::vector<Identity> ids;
  for (const Job& job : jobs) {
    names.push_back(job.output->path);
    ids.push_back(job.id);
  }
  if (auto clash = first_clash(inputs, names, ids, true)) {
    WriteError refused;
    refused.path = clash->output;
    refused.action =
        (clash->other_is_input ? "it names the input file " : "it names the same file as ") +
        clash->other;
    refused.clash = clash;
    return fail(refused);
  }
  for (const Job& job : jobs) {
    if (auto failed = check_access(ops, job))
      return fail(*failed);
  }

  const mode_t umask = current_umask();
  for (Job& job : jobs) {
    if (job.kind != Kind::kReplace && job.kind != Kind::kCreate)
      continue;
    if (auto failed = prepare(ops, job, umask))
      return fail(*failed);
    if (SignalGuard::caught())
      return fail(interrupted(job));
  }
  // Old files are kept until the folders are synced, so that any failure can be undone.
  for (Job& job : jobs) {
    if (job.kind != Kind::kReplace)
      continue;
    if (auto failed = keep_old(ops, job, umask))
      return fail(*failed);
  }
  // Files that cannot be taken back come once every regular output is on disk, before the
  // renames, so that one of them failing still leaves every regular output as it was.
  for (Job& job : jobs) {
    if (job.kind != Kind::kDirect && job.kind != Kind::kDescriptor)
      continue;
    if (auto direct = write_all(ops, job.fd, job, job.output->bytes))
      return fail(*direct);
    if (job.kind == Kind::kDirect) {
      int fd = job.fd;
      job.fd = -1;
      if (ops.close(fd) != 0)
        return fail(error_for(job, "close", errno));
    }
  }
  if (SignalGuard::caught())
    return fail(interrupted(jobs.front()));

  // From the first rename on, a signal waits until every rename is done.
  for (Job& job : jobs) {
    if (job.temporary.empty())
      continue;
    if (ops.rename(job.temporary.c_str(), job.target.c_str()) != 0) {
      WriteError failed = error_for(job, "rename", errno);
      commit.undo(failed);
      return failed;
    }
    job.renamed = true;
    job.temporary.clear();
  }
  std::optional<WriteError> failed;
  commit.sync_folders(failed);
  if (failed) {
    commit.undo(*failed);
    return failed;
  }
  return commit.remove_kept();
}

}  // namespace rom
