// Where CHIP_MAKE puts its mazes: the 5A/5B pair, which the game sees from address 0x068000
// on, holds sixteen 1024-byte slots, and a maze directory entry names slot k by its address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rom_common/rom_pair.h"

namespace rom {

inline constexpr std::size_t kSlotCount = 16;
inline constexpr std::size_t kSlotSize = 1024;

// Where the game sees the first byte of the 5A/5B pair image, and the first address past it
// (the pair image is 2 x 16384 bytes).
inline constexpr std::uint32_t kMazeImageAddress = 0x00068000;
inline constexpr std::uint32_t kMazeImageEnd = kMazeImageAddress + 2 * kMazeChipSize;

// The directory entry value that names slot 0 to 15: 0x00068000 + 1024 x slot.
constexpr std::uint32_t slot_address(std::size_t slot) {
  return kMazeImageAddress + static_cast<std::uint32_t>(kSlotSize * slot);
}

// The 5A/5B pair offset a whole directory entry points at, when it lies in 0x068000 to
// 0x06FFFF; nothing for an entry that points anywhere else.
constexpr std::optional<std::size_t> maze_image_offset(std::uint32_t entry) {
  if (entry < kMazeImageAddress || entry >= kMazeImageEnd)
    return std::nullopt;
  return entry - kMazeImageAddress;
}

// The slot (0 to 15) whose first byte an address (a whole directory entry) names, as CHIP_MAKE
// points its entries; nothing for any other address.
constexpr std::optional<std::size_t> slot_at(std::uint32_t address) {
  auto offset = maze_image_offset(address);
  if (!offset || *offset % kSlotSize != 0 || *offset / kSlotSize >= kSlotCount)
    return std::nullopt;
  return *offset / kSlotSize;
}

// The slot (0 to 15) an address points into, at its start or anywhere inside; nothing for an
// address outside the 16 slots.
constexpr std::optional<std::size_t> slot_holding(std::uint32_t address) {
  auto offset = maze_image_offset(address);
  if (!offset || *offset / kSlotSize >= kSlotCount)
    return std::nullopt;
  return *offset / kSlotSize;
}

}  // namespace rom
