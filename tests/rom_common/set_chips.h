// The sample set's chips as a set opening sees them, for the tests of the openings.
#pragma once

#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"
#include "rom_common/rom_pair.h"
#include "tools/sample_set.h"

namespace rom_common_test {

using rom::Bytes;

// The sample set's chips, and a 5A/5B pair whose slots 0 to 2 hold copies of the sample's
// encoded mazes 1 to 3, with a 10A/10B whose directory points mazes 1 to 3 there.
struct Chips {
  Bytes a10, b10, a6, b6;
  Bytes slot_a10, slot_b10, a5, b5;
};

// A chip as CHIP_MAKE writes it: its 16384 bytes twice.
inline Bytes twice(const Bytes& half) {
  Bytes chip = half;
  chip.insert(chip.end(), half.begin(), half.end());
  return chip;
}

inline const Chips& chips() {
  static const Chips made = [] {
    Chips c;
    const tools::SampleSet sample = tools::build_sample_set().value();
    rom::write_rom_pair(sample.program, c.a10, c.b10);
    c.a6 = sample.hero_a;
    c.b6 = sample.hero_b;
    rom::RomPair program = sample.program;
    rom::RomPair mazes(rom::kMazeChipSize);
    for (int n = 1; n <= 3; ++n) {
      const std::size_t slot = static_cast<std::size_t>(n - 1);
      const std::size_t from = sample.record_offsets[slot];
      for (std::size_t i = 0; i < sample.record_sizes[slot]; ++i)
        mazes.set_byte(slot * rom::kSlotSize + i, sample.program.byte(from + i));
      program.set_long_word(rom::directory_entry_offset(n), rom::slot_address(slot));
    }
    rom::write_rom_pair(program, c.slot_a10, c.slot_b10);
    Bytes a, b;
    rom::write_rom_pair(mazes, a, b);
    c.a5 = twice(a);
    c.b5 = twice(b);
    return c;
  }();
  return made;
}

// A chip of `size` bytes that decodes as no maze pair and repeats no half.
inline Bytes noise(std::size_t size, unsigned seed) {
  Bytes out(size);
  unsigned x = seed * 2654435761u + 1;
  for (std::uint8_t& byte : out) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(x >> 16);
  }
  return out;
}

}  // namespace rom_common_test
