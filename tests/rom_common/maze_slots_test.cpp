/*
 * Checks slot arithmetic both ways: slots start at 0x00068000 and lie 0x400 bytes apart, while a
 * directory entry from 0x00068000 to 0x0006FFFF gives its distance from that start and other
 * entries give no value.
 */
#include "rom_common/maze_slots.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotAddress, NamesTheSlotFrom0x068000On) {
  struct Case {
    std::size_t slot;
    std::uint32_t address;
  };
  for (Case c : {Case{0, 0x00068000}, {1, 0x00068400}, {4, 0x00069000}, {15, 0x0006BC00}}) {
    EXPECT_EQ(rom::slot_address(c.slot), c.address) << c.slot;
  }
}

// The whole 32-bit value decides: bits 12 to 31 that only look alike point elsewhere.
TEST(MazeImageOffset, TakesOnlyEntriesInsideThe5A5BWindow) {
  struct Case {
    std::uint32_t entry;
    std::optional<std::size_t> offset;
  };
  // 0x0006FFFF is the last entry inside, 0x00070000 the first beyond it.
  const Case cases[] = {
      {0x00068000, 0x0000}, {0x00068C00, 0x0C00}, {0x0006BC00, 0x3C00}, {0x00068123, 0x0123},
      {0x0006FFFF, 0x7FFF}, {0x00067FFF, {}},     {0x00070000, {}},     {0x01068000, {}},
      {0x80068400, {}},     {0x00000C00, {}},     {0x00030480, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rom::maze_image_offset(c.entry), c.offset) << std::hex << c.entry;
  }
}

}  // namespace
