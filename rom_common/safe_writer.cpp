#include "rom_common/safe_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace rom {

int FileOps::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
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

FileOps& system_file_ops() {
  static FileOps ops;
  return ops;
}

namespace {

FileOps* scoped_ops = nullptr;  // the innermost living ScopedFileOps, if any

}  // namespace

ScopedFileOps::ScopedFileOps(FileOps& ops) : previous_(scoped_ops) {
  scoped_ops = &ops;
}
ScopedFileOps::~ScopedFileOps() {
  scoped_ops = previous_;
}

namespace {

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

// The file a name finally leads to, following symbolic links (dangling ones too, so writing
// through a link to a file not yet made creates that file and keeps the link).
std::string follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return path;
    std::vector<char> target(PATH_MAX + 1);
    ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
    if (n < 0)
      return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    path = (next.starts_with('/') ? next : parent_of(path) + "/" + next);
  }
  return path;
}

struct Pending {
  const OutputFile* output = nullptr;
  std::string target;
  std::string temporary;  // empty for a direct write
  bool direct = false;    // an existing file that is not regular: written in place
  bool existed = false;   // a regular file of that name was there before
  bool renamed = false;
  std::string backup;  // a hard link to the file it replaced, while the renames go on
};

// A free name beside the target for a file of our own, made the same way for every such file.
std::string sibling_name(const std::string& target) {
  static unsigned counter = 0;
  std::string dir = parent_of(target);
  std::string base = target.substr(target.rfind('/') + 1);
  return dir + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

IoError error_for(const OutputFile& output, const char* action, int code) {
  return IoError{output.path, action, code};
}

std::optional<IoError> write_all(FileOps& ops, int fd, const OutputFile& output) {
  std::size_t done = 0;
  while (done < output.bytes.size()) {
    ssize_t n = ops.write(fd, output.bytes.data() + done, output.bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return error_for(output, "write", errno);
    if (n == 0)
      return error_for(output, "write", ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Writes one output completely into its temporary file (or straight into its special file).
std::optional<IoError> prepare(FileOps& ops, Pending& job) {
  const OutputFile& output = *job.output;
  struct stat st {};
  bool exists = ::stat(job.target.c_str(), &st) == 0;
  if (job.direct) {
    int fd = ops.open(job.target.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0)
      return error_for(output, "open", errno);
    auto failed = write_all(ops, fd, output);
    if (ops.close(fd) != 0 && !failed)
      failed = error_for(output, "close", errno);
    return failed;
  }

  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    job.temporary = sibling_name(job.target);
    fd = ops.open(job.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      break;
  }
  if (fd < 0) {
    int code = errno;
    job.temporary.clear();
    return error_for(output, "create", code);
  }

  auto failed = write_all(ops, fd, output);
  if (!failed && exists) {
    // Owner first: changing it may clear set-id bits that the mode then restores.
    (void)ops.fchown(fd, st.st_uid, st.st_gid);  // only permitted to some; the mode matters most
    if (ops.fchmod(fd, st.st_mode & 07777) != 0)
      failed = error_for(output, "chmod", errno);
  }
  if (!failed && ops.fsync(fd) != 0)
    failed = error_for(output, "sync", errno);
  if (ops.close(fd) != 0 && !failed)
    failed = error_for(output, "close", errno);
  return failed;
}

// Keeps the file that a rename is about to replace under a second name, so it can come back.
// Where no hard link can be made the rename goes ahead all the same, without a way back.
void keep_old(FileOps& ops, Pending& job) {
  if (!job.existed)
    return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = sibling_name(job.target);
    if (ops.link(job.target.c_str(), name.c_str()) == 0) {
      job.backup = name;
      return;
    }
    if (errno != EEXIST)
      return;
  }
}

// After a failed rename: every output renamed before it goes back to what was there.
void take_back(FileOps& ops, std::vector<Pending>& jobs) {
  for (auto& job : jobs) {
    if (!job.renamed)
      continue;
    if (!job.backup.empty()) {
      if (ops.rename(job.backup.c_str(), job.target.c_str()) == 0)
        job.backup.clear();
    } else if (!job.existed) {
      (void)ops.unlink(job.target.c_str());
    }
  }
}

void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  (void)::fsync(fd);  // some file systems refuse a directory sync; the rename already stands
  ::close(fd);
}

}  // namespace

std::optional<IoError> write_files(std::span<const OutputFile> outputs, FileOps& given) {
  FileOps& ops = (&given == &system_file_ops() && scoped_ops != nullptr) ? *scoped_ops : given;
  // The system takes a name only up to a zero byte, so the temporary files of such a name would
  // be named after a shortened one; no file can have it anyway.
  for (const auto& output : outputs) {
    if (output.path.find('\0') != std::string::npos)
      return error_for(output, "open", EINVAL);
  }
  std::vector<Pending> jobs;
  jobs.reserve(outputs.size());
  for (const auto& output : outputs) {
    Pending job;
    job.output = &output;
    job.target = follow_links(output.path);
    struct stat st {};
    bool exists = ::stat(job.target.c_str(), &st) == 0;
    job.direct = exists && !S_ISREG(st.st_mode);
    job.existed = exists && S_ISREG(st.st_mode);
    jobs.push_back(std::move(job));
  }

  auto discard = [&] {
    for (auto& job : jobs) {
      if (!job.temporary.empty() && !job.renamed)
        (void)ops.unlink(job.temporary.c_str());
      if (!job.backup.empty())
        (void)ops.unlink(job.backup.c_str());
    }
  };

  // Temporary files first, special files after them: a special file cannot be taken back, so
  // it is written only once every regular output is safely on disk.
  for (bool direct : {false, true}) {
    for (auto& job : jobs) {
      if (job.direct != direct)
        continue;
      if (auto failed = prepare(ops, job)) {
        discard();
        return failed;
      }
    }
  }
  // A rename can still fail (a file of another user in a sticky folder, a name that cannot be a
  // file): the outputs renamed before it are then taken back, so the run leaves none.
  for (auto& job : jobs) {
    if (job.temporary.empty())
      continue;
    keep_old(ops, job);
    if (ops.rename(job.temporary.c_str(), job.target.c_str()) != 0) {
      IoError failed = error_for(*job.output, "rename", errno);
      take_back(ops, jobs);
      discard();
      return failed;
    }
    job.renamed = true;
  }
  discard();  // the kept old files
  for (const auto& job : jobs) {
    if (job.renamed)
      sync_directory(parent_of(job.target));
  }
  return std::nullopt;
}

}  // namespace rom
