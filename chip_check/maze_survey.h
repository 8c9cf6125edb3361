// What the slots of a 5A/5B pair written by CHIP_MAKE look like to the suite's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "level_editor/core/level.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"

namespace chip_check {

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
