// Facts about single chip images: the EPROM a size needs, and the bytes two images differ in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace chip_check {

struct Eprom {
  std::string_view name;  // "27C128"
  std::uint64_t size;     // bytes
};

// The 8-bit-wide EPROMs of the 27 series, smallest first.
inline constexpr Eprom kEproms[] = {
    {"27C16", 2048},    {"27C32", 4096},     {"27C64", 8192},    {"27C128", 16384},
    {"27C256", 32768},  {"27C512", 65536},   {"27C010", 131072}, {"27C020", 262144},
    {"27C040", 524288}, {"27C080", 1048576},
};

struct EpromFit {
  const Eprom* eprom = nullptr;  // the smallest that holds the size; none above 1 MiB
  bool exact = false;            // its size is the image's
};

// An image of 0 bytes holds nothing to burn: no EPROM.
EpromFit eprom_for(std::uint64_t size);

struct DiffRange {
  std::size_t first;   // offset of the first differing byte
  std::size_t length;  // differing bytes in a row
};

struct ByteDiff {
  std::vector<DiffRange> ranges;  // over the offsets both images have
  std::size_t differing = 0;      // bytes in all ranges
  bool same_size = true;

  bool equal() const { return same_size && ranges.empty(); }
};

// Compares the offsets both images have; the bytes only the longer one has are not ranges.
ByteDiff diff_bytes(std::span<const std::uint8_t> old_image,
                    std::span<const std::uint8_t> new_image);

}  // namespace chip_check
