// The reader at the far end of a named pipe that a program writes to: opened before the
// constructor returns, so the program finds a reader there, and read to its end on a thread of
// its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace hardening {

class PipeReader {
 public:
  explicit PipeReader(const std::filesystem::path& pipe)
      : pipe_(pipe), fd_(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    thread_ = std::thread([this] {
      if (fd_ < 0)
        return;
      char buffer[4096];
      for (;;) {
        // A pipe reports its hang-up only once a writer has come and gone.
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0 && errno != EINTR)
          break;
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0)
          bytes_.insert(bytes_.end(), buffer, buffer + n);
        else if (n == 0 || errno != EAGAIN)
          break;
      }
      ::close(fd_);
    });
  }
  // Waits for the reader and gives what it read; when no writer ever came, one is stood in for
  // that writes nothing, so the thread ends all the same.
  std::vector<std::uint8_t> finish() {
    if (thread_.joinable()) {
      int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0)
        ::close(fd);
      thread_.join();
    }
    return bytes_;
  }
  ~PipeReader() { finish(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

 private:
  std::filesystem::path pipe_;
  int fd_;
  std::thread thread_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace hardening
