// What the mazes of a ROM pair look like to the suite's decoder: the directory of a 10A/10B
// pair, maze by maze, and the 16 slots of a 5A/5B pair written by CHIP_MAKE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "level_editor/core/level.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"

namespace chip_check {

struct DecodedMaze {
  int maze = 0;             // 1 to 117
  std::uint32_t entry = 0;  // the whole directory entry
  std::uint32_t bank_base = 0;
  std::size_t record = 0;  // pair offset of the record
  rom::DecodeResult result{};
  level::Cells cells{};  // rows 1 to 31 as decoded
  // The 5A/5B slot that the entry names, as CHIP_MAKE writes it; the record read from this
  // pair is then not the maze the game shows.
  std::optional<std::size_t> names_slot;
};

// Maze n (1 to 117) of a 10A/10B pair, as CHIP_DIG decodes it. Refuses (std::out_of_range) a
// number outside 1 to 117.
DecodedMaze decode_maze(const rom::RomPair& pair, int maze);

// All 117, in order.
std::vector<DecodedMaze> decode_all_mazes(const rom::RomPair& pair);

struct SlotReport {
  std::size_t slot = 0;  // 0 to 15
  bool filled = false;   // false: every byte is 0xFF, as CHIP_MAKE leaves a slot it did not use
  rom::DecodeResult result{};
  // The first stream byte (0 to 991) that is not a literal cell, if any.
  std::optional<std::size_t> first_non_literal;

  // Exactly a level's 992 cells: 992 literal bytes that leave the cursor at 1024.
  bool exact() const {
    return filled && !first_non_literal && result.bytes_read == level::kCellCount && result.clean();
  }
};

// The 16 slots of a 5A/5B pair image (its first 16384 bytes of each chip, interleaved).
std::vector<SlotReport> survey_slots(const rom::RomPair& maze_pair);

}  // namespace chip_check
