#include "chip_check/image_report.h"

#include <algorithm>

namespace chip_check {

EpromFit eprom_for(std::uint64_t size) {
  if (size == 0)
    return {};
  for (const Eprom& eprom : kEproms) {
    if (eprom.size >= size)
      return {&eprom, eprom.size == size};
  }
  return {};
}

bool halves_equal(std::span<const std::uint8_t> image) {
  if (image.size() % 2 != 0)
    return false;
  std::size_t half = image.size() / 2;
  return std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(half),
                    image.begin() + static_cast<std::ptrdiff_t>(half));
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
    while (at < common && old_image[at] != new_image[at]) {
      ++at;
    }
    diff.ranges.push_back({first, at - first});
    diff.differing += at - first;
  }
  return diff;
}

}  // namespace chip_check
