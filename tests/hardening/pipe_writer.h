// The writer at the far end of a named pipe that a program reads: there before the program
// opens the pipe (a pipe opened for reading and writing needs no reader to open), it puts the
// bytes in, waits on a thread of its own until the program has taken them all, then closes, so
// the program sees the end.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace hardening {

class PipeWriter {
 public:
  // The bytes must fit into the pipe at once (64 KiB on Linux).
  PipeWriter(const std::filesystem::path& pipe, const std::vector<std::uint8_t>& bytes)
      : fd_(::open(pipe.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0)
      return;
    (void)::write(fd_, bytes.data(), bytes.size());
    thread_ = std::thread([this] {
      int left = 1;
      while (!stop_ && ::ioctl(fd_, FIONREAD, &left) == 0 && left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::close(fd_);
    });
  }
  ~PipeWriter() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace hardening
