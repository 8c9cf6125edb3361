#include "rom_png/png.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>

#include "rom_common/checksums.h"

namespace png {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// zlib's default: half the size of its fastest level, at twice the time, well inside the
// second that rendering a whole pair may take.
constexpr int kDeflateLevel = 6;
constexpr std::uint8_t kFilterUp = 2;

void append_be32(rom::Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void append_chunk(rom::Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
  append_be32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data, not the length.
  append_be32(out, rom::crc32(std::span(out).subspan(type_at)));
}

rom::Bytes deflate_all(const rom::Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  rom::Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), kDeflateLevel) !=
      Z_OK) {
    throw std::bad_alloc();  // compress2 fails only for want of memory with a bound-sized buffer
  }
  out.resize(size);
  return out;
}

}  // namespace

rom::Bytes encode_png(const rom::IndexedImage& image, const level::TilePalette& palette) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != image.width * image.height) {
    throw std::invalid_argument("a PNG needs a picture of at least one pixel");
  }
  rom::Bytes out(std::begin(kSignature), std::end(kSignature));

  rom::Bytes header;
  append_be32(header, static_cast<std::uint32_t>(image.width));
  append_be32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(),
                {4, 3, 0, 0, 0});  // depth 4, indexed, deflate, no filter, no interlace
  append_chunk(out, "IHDR", header);

  rom::Bytes colours;
  for (const level::Colour& c : palette) {
    colours.insert(colours.end(), {c.red, c.green, c.blue});
  }
  append_chunk(out, "PLTE", colours);

  // Each row: its filter type, then two pixels a byte, the left one in the high nibble. A row
  // equal to the one above (every row but the first of each scaled pixel row) is sent as
  // "Up", all zeros, which deflate packs to almost nothing; every other row unfiltered.
  std::size_t row_bytes = (image.width + 1) / 2;
  rom::Bytes raw(image.height * (1 + row_bytes), 0);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t* pixel = image.pixels.data() + y * image.width;
    std::uint8_t* row = raw.data() + y * (1 + row_bytes);
    if (y > 0 && std::equal(pixel, pixel + image.width, pixel - image.width)) {
      row[0] = kFilterUp;
      continue;
    }
    for (std::size_t x = 0; x < image.width; ++x) {
      if (pixel[x] >= level::kPaletteSize) {
        throw std::invalid_argument("a pixel's palette index is above 15");
      }
      row[1 + x / 2] |= static_cast<std::uint8_t>((x % 2 == 0) ? pixel[x] << 4 : pixel[x]);
    }
  }
  append_chunk(out, "IDAT", deflate_all(raw));
  append_chunk(out, "IEND", {});
  return out;
}

}  // namespace png
