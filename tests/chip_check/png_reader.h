// A reader of the PNG files that CHIP_CHECK writes, written apart from its encoder so that a
// test sees the file as any viewer would: chunk CRCs checked with zlib's own, the pixel data
// inflated by zlib. Throws std::runtime_error on anything it does not expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "level_editor/core/tile_pictures.h"
#include "tests/support/temp_dir.h"

namespace chip_check_test {

struct Png {
  std::size_t width = 0;
  std::size_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<level::Colour> palette;
  std::vector<std::uint8_t> pixels;  // palette indices, row by row

  std::uint8_t at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

// Takes indexed pictures of bit depth 4 or 8 without interlace; every row filter is undone.
Png read_png(const test_support::Bytes& file);

}  // namespace chip_check_test
