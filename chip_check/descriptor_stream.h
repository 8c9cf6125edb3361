// Standard output as CHIP_CHECK writes it: a stream buffer over a file descriptor that keeps
// the operating system's reason when a write fails, so a full disk or /dev/full is reported
// with its cause. (A reader that has gone away ends the program by SIGPIPE, as it ends any
// program of a pipeline.)
#pragma once

#include <array>
#include <streambuf>

namespace chip_check {

// Standard output's descriptor, the same on every system.
inline constexpr int kStandardOutputDescriptor = 1;

class DescriptorBuf : public std::streambuf {
 public:
  explicit DescriptorBuf(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ~DescriptorBuf() override { sync(); }
  DescriptorBuf(const DescriptorBuf&) = delete;
  DescriptorBuf& operator=(const DescriptorBuf&) = delete;

  // The errno of the first write that failed; 0 while none has.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  int error_ = 0;
  std::array<char, 1 << 16> buffer_;
};

}  // namespace chip_check
