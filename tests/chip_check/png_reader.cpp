/*
 * Turns the bytes of a PNG file into a Png with one palette index per pixel, and throws when the
 * file is malformed or of a kind it does not take. The chunks are walked first, filling in the
 * header fields and palette and gathering the compressed data. Inflating and undoing the row
 * filters wait until the walk is over, as they need the picture's size and the complete stream.
 */
#include "tests/chip_check/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace chip_check_test {

namespace {

// Reads a big-endian number: 00 00 02 00 gives 512. The bounds check also ends the chunk walk in a
// file without IEND.
std::uint32_t be32(const test_support::Bytes& b, std::size_t at) {
  if (at + 4 > b.size())
    throw std::runtime_error("PNG cut short");
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// PNG's Paeth predictor: whichever of left, up and corner is nearest to a + b - c. For 10, 20, 12
// that is 18, so up (20) wins. Ties must go to left, then up, or rows decode wrongly.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc)
    return a;
  return pb <= pc ? b : c;
}

}  // namespace

Png read_png(const test_support::Bytes& file) {
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
    throw std::runtime_error("no PNG signature");
  }
  Png png;
  test_support::Bytes compressed;
  bool ended = false;
  std::size_t at = 8;
  while (!ended) {
    std::uint32_t length = be32(file, at);
    // 12 is the length, type and CRC fields, four bytes each, around the data.
    if (at + 12 + length > file.size())
      throw std::runtime_error("chunk runs past the file");
    std::string type(file.begin() + static_cast<long>(at) + 4,
                     file.begin() + static_cast<long>(at) + 8);
    const std::uint8_t* data = file.data() + at + 8;
    // The CRC covers the type and the data but not the length field.
    uLong crc = ::crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4));
    if (crc != be32(file, at + 8 + length))
      throw std::runtime_error(type + ": bad CRC");
    if (type == "IHDR") {
      png.width = be32(file, at + 8);
      png.height = be32(file, at + 12);
      png.bit_depth = data[8];
      png.colour_type = data[9];
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
        throw std::runtime_error("unexpected compression, filter or interlace method");
      }
    } else if (type == "PLTE") {
      for (std::uint32_t i = 0; i + 2 < length; i += 3) {
        png.palette.push_back({data[i], data[i + 1], data[i + 2]});
      }
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so the pieces are joined before
      // inflating.
      compressed.insert(compressed.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (png.colour_type != 3 || (png.bit_depth != 4 && png.bit_depth != 8)) {
    throw std::runtime_error("not an indexed picture of depth 4 or 8");
  }

  // Rows are padded to whole bytes: 5 pixels of 4 bits take 3 bytes. Each row also has a filter
  // byte in front.
  std::size_t row_bytes = (png.width * static_cast<std::size_t>(png.bit_depth) + 7) / 8;
  uLongf raw_size = static_cast<uLongf>(png.height * (row_bytes + 1));
  test_support::Bytes raw(raw_size);
  if (::uncompress(raw.data(), &raw_size, compressed.data(),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
      raw_size != raw.size()) {
    throw std::runtime_error("pixel data does not inflate to its rows");
  }

  test_support::Bytes previous(row_bytes, 0);
  png.pixels.reserve(png.width * png.height);
  for (std::size_t y = 0; y < png.height; ++y) {
    std::uint8_t filter = raw[y * (row_bytes + 1)];
    std::uint8_t* row = raw.data() + y * (row_bytes + 1) + 1;
    // Filters work on bytes and in place, so left is already restored. One byte back is right for
    // both depths, since no pixel is wider than a byte.
    for (std::size_t i = 0; i < row_bytes; ++i) {
      int left = i ? row[i - 1] : 0, up = previous[i], corner = i ? previous[i - 1] : 0;
      int add = filter == 0   ? 0
                : filter == 1 ? left
                : filter == 2 ? up
                : filter == 3 ? (left + up) / 2
                : filter == 4 ? paeth(left, up, corner)
                              : -1;
      if (add < 0)
        throw std::runtime_error("unknown row filter");
      // The sum wraps modulo 256: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(row[i] + add);
    }
    // At depth 4 the high half is the left pixel: 0xF3 gives 15, then 3.
    for (std::size_t x = 0; x < png.width; ++x) {
      png.pixels.push_back(
          png.bit_depth == 8
              ? row[x]
              : static_cast<std::uint8_t>((x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F));
    }
    previous.assign(row, row + row_bytes);
  }
  return png;
}

}  // namespace chip_check_test
