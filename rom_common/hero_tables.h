// Where the hero attributes live in the 6A and 6B chips, and the bytes each choice stands for.
// Offsets are chip offsets: each chip is patched on its own, never as an interleaved pair.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rom {

// Speed entry e (attribute file byte e, 0 to 7) is byte first + e and byte second + e of both
// chips; seen as a pair image, two big-endian words with the 6A byte more significant.
inline constexpr std::size_t kFirstSpeedTable = 84;
inline constexpr std::size_t kSecondSpeedTable = 92;
inline constexpr std::size_t kSpeedEntries = 8;

struct SpeedCode {
  std::uint8_t first_a;   // 6A at kFirstSpeedTable + e
  std::uint8_t first_b;   // 6B at kFirstSpeedTable + e
  std::uint8_t second_a;  // 6A at kSecondSpeedTable + e
  std::uint8_t second_b;  // 6B at kSecondSpeedTable + e
};

// Row v is the speed list's item v, "Slug" to "Insane".
inline constexpr std::array<SpeedCode, 8> SpeedCodeTable = {{
    {0x00, 0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00, 0x01},
    {0x00, 0x80, 0x00, 0x03},
    {0x01, 0x00, 0x00, 0x00},
    {0x01, 0x00, 0x00, 0x01},
    {0x02, 0x00, 0x00, 0x00},
    {0x04, 0x00, 0x00, 0x00},
    {0x08, 0x00, 0x00, 0x00},
}};

// A shot power choice v is stored as its level v >> 1 and its half step v & 1. Each row feeds
// one attribute file byte to 6A and the next to 6B, at the same offsets in both chips.
struct ShotPowerRow {
  std::size_t byte_a;  // attribute file byte written into 6A
  std::size_t byte_b;  // attribute file byte written into 6B
  std::size_t level_offset;
  std::size_t half_step_offset;
};

// Offsets 2909, 2910, 2915 and 2916 lie between the tables and belong to none of them.
inline constexpr std::array<ShotPowerRow, 4> ShotPowerOffsets = {{
    {16, 17, 2907, 2913},  // shot power: Verivod (6A), Valkyrie (6B)
    {18, 19, 2908, 2914},  // shot power: Wizard, Elf
    {20, 21, 2911, 2917},  // extra shot power: Verivod, Valkyrie
    {22, 23, 2912, 2918},  // extra shot power: Wizard, Elf
}};

}  // namespace rom
