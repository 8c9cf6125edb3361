// The new maze ROM pair 5A/5B: sixteen 1024-byte slots (rom_common/maze_slots.h), each holding
// one level's record uncompressed: its 11 header bytes, then its 992 cells, each cell a literal
// stream code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "level_editor/core/level.h"
#include "rom_common/maze_slots.h"
#include "rom_common/rom_pair.h"
#include "rom_files/file_io.h"

namespace maze_builder {

// The 32768-byte 5A/5B pair image. Every byte that no record fills stays 0xFF, the value of an
// erased EPROM: slot offsets 1003 to 1023, the slots no level was given for, the upper half.
struct MazeRomImage {
  rom::RomPair pair{rom::kMazeChipSize};
};

// Copies the first 1003 bytes of a level file, unchanged, into slot 0 to 15 at slot offsets 0
// to 1002. Refuses (std::out_of_range) a slot of 16 or more.
void place_level(MazeRomImage& image, std::size_t slot,
                 std::span<const std::uint8_t, level::kFileSize> level_file);

struct ChipImages {
  rom::Bytes a;
  rom::Bytes b;
};

// The contents of the 5A and 5B chip files: the image written twice in a row, so each file is
// 32768 bytes and its upper half repeats its lower half.
ChipImages maze_chip_files(const MazeRomImage& image);

}  // namespace maze_builder
