/*
 * Turns two chip images into one interleaved image and back, a[k] at offset 2k and b[k] at 2k + 1.
 * The wider accessors go through byte() and set_byte(), so reads past the end give kPastEnd while
 * writes there throw.
 */
#include "rom_common/rom_pair.h"

#include <stdexcept>

namespace rom {

RomPair::RomPair(std::size_t chip_size) : image_(2 * chip_size, kPastEnd) {}

RomPair RomPair::from_chips(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size())
    throw std::invalid_argument("chip images of different sizes");
  RomPair pair(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    pair.image_[2 * k] = a[k];
    pair.image_[2 * k + 1] = b[k];
  }
  return pair;
}

std::uint16_t RomPair::word(std::size_t offset) const {
  return static_cast<std::uint16_t>(byte(offset) << 8 | byte(offset + 1));
}

std::uint32_t RomPair::long_word(std::size_t offset) const {
  // Widened before the shift, so the high word moves as unsigned rather than as a promoted int.
  return static_cast<std::uint32_t>(word(offset)) << 16 | word(offset + 2);
}

void RomPair::set_word(std::size_t offset, std::uint16_t value) {
  set_byte(offset, static_cast<std::uint8_t>(value >> 8));
  set_byte(offset + 1, static_cast<std::uint8_t>(value));
}

void RomPair::set_long_word(std::size_t offset, std::uint32_t value) {
  set_word(offset, static_cast<std::uint16_t>(value >> 16));
  set_word(offset + 2, static_cast<std::uint16_t>(value));
}

// Appending lets a second call with the same buffers give each chip image twice, the form
// halves_equal tests for.
void write_rom_pair(const RomPair& pair, Bytes& chip_a, Bytes& chip_b) {
  chip_a.reserve(chip_a.size() + pair.chip_size());
  chip_b.reserve(chip_b.size() + pair.chip_size());
  for (std::size_t k = 0; k < pair.chip_size(); ++k) {
    chip_a.push_back(pair.byte(2 * k));
    chip_b.push_back(pair.byte(2 * k + 1));
  }
}

}  // namespace rom
