/*
 * Empties DescriptorBuf's buffer into its descriptor: overflow and sync both go through drain,
 * which retries interrupted writes, keeps the first error and from then on discards what is
 * buffered.
 */
#include "chip_check/descriptor_stream.h"

#include <cerrno>
#include <cstdint>
#include <span>

#include "rom_files/folders.h"

namespace chip_check {

bool DescriptorBuf::drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    auto written =
        files::write_descriptor(fd_, std::span(reinterpret_cast<const std::uint8_t*>(next),
                                               static_cast<std::size_t>(pptr() - next)));
    if (!written && written.error().code == EINTR)
      continue;
    if (!written) {
      error_ = written.error().code;
      break;
    }
    // A write may take only part of the data: with 100 bytes pending and 60 written, the next
    // round offers the remaining 40.
    next += written.value();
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
