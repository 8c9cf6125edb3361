// The reader at the far end of a named pipe that a program writes to: reads it to its end on a
// thread of its own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace hardening {

class PipeReader {
 public:
  explicit PipeReader(const std::filesystem::path& pipe) : pipe_(pipe) {
    thread_ = std::thread([this] {
      int fd = ::open(pipe_.c_str(), O_RDONLY | O_CLOEXEC);  // waits for a writer
      if (fd < 0)
        return;
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes_.insert(bytes_.end(), buffer, buffer + n);
      }
      ::close(fd);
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
  std::thread thread_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace hardening
