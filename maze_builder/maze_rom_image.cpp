/*
 * Fills the slots of a maze ROM image with level files and splits the finished image into the
 * contents of its two chips.
 */
#include "maze_builder/maze_rom_image.h"

#include <algorithm>
#include <stdexcept>

namespace maze_builder {

void place_level(MazeRomImage& image, std::size_t slot,
                 std::span<const std::uint8_t, level::kFileSize> level_file) {
  if (slot >= rom::kSlotCount)
    throw std::out_of_range("maze ROM image has 16 slots");
  std::span<std::uint8_t> bytes = image.pair.bytes();
  // Slot 2 starts at byte 2048, so its record covers bytes 2048 to 3050.
  std::copy(level_file.begin(), level_file.end(), bytes.begin() + rom::kSlotSize * slot);
}

ChipImages maze_chip_files(const MazeRomImage& image) {
  ChipImages chips;
  rom::write_rom_pair(image.pair, chips.a, chips.b);
  rom::write_rom_pair(image.pair, chips.a, chips.b);
  return chips;
}

}  // namespace maze_builder
