// The two chip images of one board location pair as one interleaved byte image: even offsets
// from the A chip, odd offsets from the B chip, wider values big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "rom_common/bytes.h"

namespace rom {

inline constexpr std::size_t kProgramChipSize = 0x4000;  // 10A, 10B
inline constexpr std::size_t kMazeChipSize = 0x4000;     // 5A, 5B: one image, written twice
inline constexpr std::size_t kHeroChipSize = 0x8000;     // 6A, 6B

class RomPair {
 public:
  // A pair image of 2 x chip_size bytes, every byte kPastEnd.
  explicit RomPair(std::size_t chip_size);

  // Interleaves two chip images; each must be chip_size bytes long.
  static RomPair from_chips(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

  std::size_t size() const { return image_.size(); }
  std::size_t chip_size() const { return image_.size() / 2; }

  // Reads outside the image give kPastEnd, so a record near the end never reads past it.
  std::uint8_t byte(std::size_t offset) const {
    return offset < image_.size() ? image_[offset] : kPastEnd;
  }
  void set_byte(std::size_t offset, std::uint8_t value) { image_.at(offset) = value; }

  // Big-endian: the byte at the lower offset is the more significant one.
  std::uint16_t word(std::size_t offset) const;
  std::uint32_t long_word(std::size_t offset) const;
  void set_word(std::size_t offset, std::uint16_t value);
  void set_long_word(std::size_t offset, std::uint32_t value);

  std::span<const std::uint8_t> bytes() const { return image_; }
  std::span<std::uint8_t> bytes() { return image_; }

  friend bool operator==(const RomPair&, const RomPair&) = default;

 private:
  Bytes image_;
};

// The size test of an input pair: both images must have the chip size. A pair in which only
// one image is wrong is damaged too.
constexpr bool pair_sizes_ok(std::uint64_t size_a, std::uint64_t size_b, std::uint64_t chip_size) {
  return size_a == chip_size && size_b == chip_size;
}

// Writes a pair's two chip images into the byte buffers that the safe writer then commits to
// files (rom_files/safe_writer.h): appends pair byte 2k to chip_a and pair byte 2k + 1 to chip_b,
// for every k.
void write_rom_pair(const RomPair& pair, Bytes& chip_a, Bytes& chip_b);

}  // namespace rom
