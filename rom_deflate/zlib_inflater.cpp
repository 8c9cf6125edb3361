/*
 * Inflates one raw deflate stream in a single zlib call, into a buffer one byte longer than the
 * declared size, and gives the bytes only when the stream ends exactly at that size.
 */
#include "rom_deflate/zlib_inflater.h"

#include <zlib.h>

#include <climits>

namespace codec {

std::optional<rom::Bytes> ZlibInflater::inflate(std::span<const std::uint8_t> deflated,
                                                std::size_t size) const {
  // Both lengths must fit zlib's uInt, and size + 1 as well, hence the stricter test on size.
  if (deflated.size() > UINT_MAX || size >= UINT_MAX) {
    return std::nullopt;
  }
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or checksum.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    return std::nullopt;
  }
  // One byte more than declared: a stream that fills it holds more than it says.
  rom::Bytes out(size + 1);
  stream.next_in = const_cast<Bytef*>(deflated.data());
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = ::inflate(&stream, Z_FINISH);
  const std::size_t made = out.size() - stream.avail_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END || made != size) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace codec
