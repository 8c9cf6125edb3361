#include "chip_check/descriptor_stream.h"

#include <unistd.h>

#include <cerrno>
#ifdef _WIN32
#include <cstdlib>

#include <winerror.h>
#endif

namespace chip_check {

bool DescriptorBuf::drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error_ = errno;
#ifdef _WIN32
      // Windows' C runtime says EINVAL where the reader of a pipe has gone.
      if (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE)
        error_ = EPIPE;
#endif
      break;
    }
    next += n;
  }
  // After a failure the rest is dropped: nothing more can reach the file in order.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

DescriptorBuf::int_type DescriptorBuf::overflow(int_type c) {
  if (!drain())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuf::sync() {
  return drain() ? 0 : -1;
}

}  // namespace chip_check
