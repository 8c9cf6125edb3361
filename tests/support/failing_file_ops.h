// System calls of the writer that fail on purpose: the n-th call of the writer's seam (counted
// from 1, over every file of the run) fails, either that once or that one and every one after
// it. Every call of rom::FileOps is counted, except those the test spares: a caller that cannot
// report where a file was left (the editors' fixed error texts) spares the clean-up calls, the
// removals and the sync of a folder, which come after the outputs are in place.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rom_files/posix_calls.h"
#include "rom_files/safe_writer.h"

namespace test_support {

class FailingFileOps : public rom::FileOps {
 public:
  enum class Mode { kOnce, kForEver };
  enum class Spare { kNothing, kCleanUp };

  // fail_at INT_MAX: nothing fails, and calls() counts a whole run.
  explicit FailingFileOps(int fail_at = INT_MAX, Mode mode = Mode::kOnce, int error = EIO,
                          Spare spare = Spare::kNothing)
      : fail_at_(fail_at), mode_(mode), error_(error), spare_(spare) {}

  int calls() const { return calls_; }
  // The name of each call counted, in order ("open", "rename", ...).
  const std::vector<std::string>& log() const { return log_; }
  // Runs before the n-th call is made (n counted from 1), whether or not it fails: where a
  // test delivers a signal at a step of the writer's.
  void before_each_call(std::function<void(int n, const std::string& call)> hook) {
    hook_ = std::move(hook);
  }
  bool failed() const { return failures_ > 0; }

  int open(const char* path, int flags, mode_t mode) override {
    return fail("open") ? -1 : FileOps::open(path, flags, mode);
  }
  ssize_t read(int fd, void* data, std::size_t size) override {
    return fail("read") ? -1 : FileOps::read(fd, data, size);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return fail("write") ? -1 : FileOps::write(fd, data, size);
  }
  int fsync(int fd) override {
    struct stat st {};
    if (spare_ == Spare::kCleanUp && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
      return FileOps::fsync(fd);
    return fail("fsync") ? -1 : FileOps::fsync(fd);
  }
  int fchmod(int fd, mode_t mode) override {
    return fail("fchmod") ? -1 : FileOps::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return fail("fchown") ? -1 : FileOps::fchown(fd, owner, group);
  }
  ssize_t listxattr(const char* path, char* names, std::size_t size) override {
    return fail("listxattr") ? -1 : FileOps::listxattr(path, names, size);
  }
  ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) override {
    return fail("getxattr") ? -1 : FileOps::getxattr(path, name, value, size);
  }
  int fsetxattr(int fd, const char* name, const void* value, std::size_t size) override {
    return fail("fsetxattr") ? -1 : FileOps::fsetxattr(fd, name, value, size);
  }
  int flock(int fd, int operation) override {
    return fail("flock") ? -1 : FileOps::flock(fd, operation);
  }
  int close(int fd) override {
    bool failing = fail("close");
    FileOps::close(fd);  // released either way, as close(2) does
    if (failing)
      errno = error_;
    return failing ? -1 : 0;
  }
  int rename(const char* from, const char* to) override {
    return fail("rename") ? -1 : FileOps::rename(from, to);
  }
  int unlink(const char* path) override {
    if (spare_ == Spare::kCleanUp)
      return FileOps::unlink(path);
    return fail("unlink") ? -1 : FileOps::unlink(path);
  }
  int link(const char* from, const char* to) override {
    return fail("link") ? -1 : FileOps::link(from, to);
  }

 private:
  bool fail(const char* call) {
    ++calls_;
    log_.push_back(call);
    if (hook_)
      hook_(calls_, log_.back());
    bool failing = mode_ == Mode::kOnce ? calls_ == fail_at_ : calls_ >= fail_at_;
    if (failing) {
      ++failures_;
      errno = error_;
    }
    return failing;
  }

  int fail_at_;
  Mode mode_;
  int error_;
  Spare spare_;
  int calls_ = 0;
  int failures_ = 0;
  std::vector<std::string> log_;
  std::function<void(int, const std::string&)> hook_;
};

inline void PrintTo(FailingFileOps::Mode mode, std::ostream* os) {
  *os << (mode == FailingFileOps::Mode::kOnce ? "once" : "for ever");
}

}  // namespace test_support
