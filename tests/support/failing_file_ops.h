// System calls of the writer that fail on purpose: the n-th of open, write, fsync, fchmod,
// close and rename (counted from 1, over every file of the run) fails, either that once or that
// one and every one after it. fchown, link and unlink are passed through uncounted: the writer
// lets the first two fail quietly by design, and the last only cleans up.
#pragma once

#include <cerrno>
#include <climits>
#include <ostream>

#include "rom_common/safe_writer.h"

namespace test_support {

class FailingFileOps : public rom::FileOps {
 public:
  enum class Mode { kOnce, kForEver };

  // fail_at INT_MAX: nothing fails, and calls() counts a whole run.
  explicit FailingFileOps(int fail_at = INT_MAX, Mode mode = Mode::kOnce, int error = EIO)
      : fail_at_(fail_at), mode_(mode), error_(error) {}

  int calls() const { return calls_; }
  bool failed() const { return failures_ > 0; }

  int open(const char* path, int flags, mode_t mode) override {
    return fail() ? -1 : FileOps::open(path, flags, mode);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return fail() ? -1 : FileOps::write(fd, data, size);
  }
  int fsync(int fd) override { return fail() ? -1 : FileOps::fsync(fd); }
  int fchmod(int fd, mode_t mode) override { return fail() ? -1 : FileOps::fchmod(fd, mode); }
  int close(int fd) override {
    bool failing = fail();
    FileOps::close(fd);  // released either way, as close(2) does
    if (failing)
      errno = error_;
    return failing ? -1 : 0;
  }
  int rename(const char* from, const char* to) override {
    return fail() ? -1 : FileOps::rename(from, to);
  }

 private:
  bool fail() {
    ++calls_;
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
  int calls_ = 0;
  int failures_ = 0;
};

inline void PrintTo(FailingFileOps::Mode mode, std::ostream* os) {
  *os << (mode == FailingFileOps::Mode::kOnce ? "once" : "for ever");
}

}  // namespace test_support
