/*
 * Finds the EPROM for an image size by walking kEproms, and splits the offsets two images share
 * into runs of differing bytes. Both functions work from their arguments and that constant table
 * and keep no state.
 */
#include "chip_check/image_report.h"

#include <algorithm>

namespace chip_check {

EpromFit eprom_for(std::uint64_t size) {
  if (size == 0)
    return {};
  // The first that is large enough is the smallest only because the table is in rising order: 5000
  // bytes give the 27C64, not exact.
  for (const Eprom& eprom : kEproms) {
    if (eprom.size >= size)
      return {&eprom, eprom.size == size};
  }
  return {};
}

ByteDiff diff_bytes(std::span<const std::uint8_t> old_image,
                    std::span<const std::uint8_t> new_image) {
  ByteDiff diff;
  diff.same_size = old_image.size() == new_image.size();
  std::size_t common = std::min(old_image.size(), new_image.size());
  std::size_t at = 0;
  while (at < common) {
    if (old_image[at] == new_image[at]) {
      ++at;
      continue;
    }
    std::size_t first = at;
    // A run ends at the first equal byte or at the common end: 1 2 3 4 against 1 9 9 4 gives one
    // range, first 1 and length 2.
    while (at < common && old_image[at] != new_image[at]) {
      ++at;
    }
    diff.ranges.push_back({first, at - first});
    diff.differing += at - first;
  }
  return diff;
}

}  // namespace chip_check
