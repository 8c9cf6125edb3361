// Level files for the builder's tests: every one different, cells always valid tile codes.
#pragma once

#include <cstddef>

#include "level_editor/core/level.h"
#include "tests/support/temp_dir.h"

namespace maze_builder_test {

// 1003 bytes: a header that differs with the seed (pattern table bytes included, some of them
// 64 or more) and cells (i * 7 + seed) mod 64.
inline test_support::Bytes level_bytes(unsigned seed) {
  test_support::Bytes bytes = test_support::pattern(level::kHeaderSize, seed * 37 + 5, 29);
  for (std::size_t i = 0; i < level::kCellCount; ++i) {
    bytes.push_back(static_cast<std::uint8_t>((i * 7 + seed) % 64));
  }
  return bytes;
}

}  // namespace maze_builder_test
