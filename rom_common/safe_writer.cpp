#include "rom_common/safe_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace rom {

int FileOps::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileOps::fsync(int fd) { return ::fsync(fd); }
int FileOps::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileOps::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileOps::unlink(const char* path) { return ::unlink(path); }

FileOps& system_file_ops() {
  static FileOps ops;
  return ops;
}

namespace {

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name finally leads to, following symbolic links (dangling ones too, so writing
// through a link to a file not yet made creates that file and keeps the link).
std::string follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(PATH_MAX + 1);
    ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
    if (n < 0) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    path = (next.starts_with('/') ? next : parent_of(path) + "/" + next);
  }
  return path;
}

struct Pending {
  const OutputFile* output;
  std::string target;
  std::string temporary;  // empty for a direct write
  bool direct = false;    // an existing file that is not regular: written in place
  bool renamed = false;
};

IoError error_for(const OutputFile& output, const char* action, int code) {
  return IoError{output.path, action, code};
}

std::optional<IoError> write_all(FileOps& ops, int fd, const OutputFile& output) {
  std::size_t done = 0;
  while (done < output.bytes.size()) {
    ssize_t n = ops.write(fd, output.bytes.data() + done, output.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return error_for(output, "write", errno);
    if (n == 0) return error_for(output, "write", ENOSPC);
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
    if (fd < 0) return error_for(output, "open", errno);
    auto failed = write_all(ops, fd, output);
    if (ops.close(fd) != 0 && !failed) failed = error_for(output, "close", errno);
    return failed;
  }

  static unsigned counter = 0;
  std::string dir = parent_of(job.target);
  std::string base = job.target.substr(job.target.rfind('/') + 1);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    job.temporary = dir + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++);
    fd = ops.open(job.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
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
    if (ops.fchmod(fd, st.st_mode & 07777) != 0) failed = error_for(output, "chmod", errno);
  }
  if (!failed && ops.fsync(fd) != 0) failed = error_for(output, "sync", errno);
  if (ops.close(fd) != 0 && !failed) failed = error_for(output, "close", errno);
  return failed;
}

void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);  // some file systems refuse a directory sync; the rename already stands
  ::close(fd);
}

}  // namespace

std::optional<IoError> write_files(std::span<const OutputFile> outputs, FileOps& ops) {
  std::vector<Pending> jobs;
  jobs.reserve(outputs.size());
  for (const auto& output : outputs) {
    Pending job{&output, follow_links(output.path), {}, false, false};
    struct stat st {};
    job.direct = ::stat(job.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    jobs.push_back(std::move(job));
  }

  auto discard = [&] {
    for (auto& job : jobs) {
      if (!job.temporary.empty() && !job.renamed) (void)ops.unlink(job.temporary.c_str());
    }
  };

  // Temporary files first, special files after them: a special file cannot be taken back, so
  // it is written only once every regular output is safely on disk.
  for (bool direct : {false, true}) {
    for (auto& job : jobs) {
      if (job.direct != direct) continue;
      if (auto failed = prepare(ops, job)) {
        discard();
        return failed;
      }
    }
  }
  for (auto& job : jobs) {
    if (job.temporary.empty()) continue;
    if (ops.rename(job.temporary.c_str(), job.target.c_str()) != 0) {
      IoError failed = error_for(*job.output, "rename", errno);
      discard();
      return failed;
    }
    job.renamed = true;
    sync_directory(parent_of(job.target));
  }
  return std::nullopt;
}

}  // namespace rom
