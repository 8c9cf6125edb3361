// Which header bit and which 4-bit field each of the editor's controls stands for. The editor,
// the console programs and the tests all use these tables, so the mapping exists once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "level_editor/core/level.h"

namespace level {

struct HeaderBit {
  int byte;                // 0 to 4
  int bit;                 // 7 (most significant) to 0
  std::string_view label;  // the check box's caption
  int check_box;           // n of CheckBoxn
};

// In file order: byte 0 to 4, each from bit 7 down to bit 0.
inline constexpr std::array<HeaderBit, 40> kHeaderBits = {{
    {0, 7, "07", 10},
    {0, 6, "06", 11},
    {0, 5, "05", 12},
    {0, 4, "04", 13},
    {0, 3, "03", 14},
    {0, 2, "02", 15},
    {0, 1, "01", 16},
    {0, 0, "00", 17},
    {1, 7, "Trap Walls Invisible", 6},
    {1, 6, "Odd Attack Angle Deaths", 18},
    {1, 5, "Odd Attack Angle Aux Grunts", 19},
    {1, 4, "Odd Attack Angle Sorcerers", 20},
    {1, 3, "Odd Attack Angle Lobbers", 21},
    {1, 2, "Odd Attack Angle Demons", 22},
    {1, 1, "Odd Attack Angle Grunts", 23},
    {1, 0, "Odd Attack Angle Ghosts", 24},
    {2, 7, "All Walls Invisible", 5},
    {2, 6, "Fast Deaths", 25},
    {2, 5, "Fast Aux Grunts", 26},
    {2, 4, "Fast Sorcerers", 27},
    {2, 3, "Fast Lobbers", 28},
    {2, 2, "Fast Demons", 29},
    {2, 1, "Fast Grunts", 30},
    {2, 0, "Fast Ghosts", 31},
    {3, 7, "Choose One Exit", 32},
    {3, 6, "Moving Exit", 8},
    {3, 5, "Deletable Walls 2", 33},
    {3, 4, "Deletable Walls 1", 34},
    {3, 3, "Enable Cyclic Walls", 35},
    {3, 2, "Add 4 Random Foods", 36},
    {3, 1, "Add 2 Random Foods", 37},
    {3, 0, "Add 1 Random Food", 38},
    {4, 7, "Off Screen", 9},
    {4, 6, "Fake Exits", 7},
    {4, 5, "Scroll Horizontally", 3},
    {4, 4, "Scroll Vertically", 4},
    {4, 3, "Random Traps", 39},
    {4, 2, "Local Traps", 40},
    {4, 1, "Stun Level", 1},
    {4, 0, "Hurt Level", 2},
}};

struct NibbleField {
  int byte;                // 5 or 6
  int shift;               // 0 for the low four bits, 4 for the high four
  std::string_view label;  // the caption of the label above the scroll bar
  int scroll_bar;          // n of ScrollBarn
};

inline constexpr std::array<NibbleField, 4> kNibbleFields = {{
    {5, 0, "Wall Pattern", 1},
    {5, 4, "Floor Pattern", 2},
    {6, 0, "Wall Color", 3},
    {6, 4, "Floor Color", 4},
}};

constexpr bool header_bit(const LevelHeader& header, const HeaderBit& field) {
  return (header.bytes[field.byte] >> field.bit) & 1;
}

constexpr void set_header_bit(LevelHeader& header, const HeaderBit& field, bool on) {
  auto mask = static_cast<std::uint8_t>(1u << field.bit);
  auto& b = header.bytes[field.byte];
  b = static_cast<std::uint8_t>(on ? (b | mask) : (b & ~mask));
}

constexpr int nibble(const LevelHeader& header, const NibbleField& field) {
  return (header.bytes[field.byte] >> field.shift) & 0x0F;
}

// Values outside 0 to 15 keep only their low four bits; the scroll bars never give such values.
constexpr void set_nibble(LevelHeader& header, const NibbleField& field, int value) {
  auto mask = static_cast<std::uint8_t>(0x0F << field.shift);
  auto& b = header.bytes[field.byte];
  b = static_cast<std::uint8_t>((b & ~mask) | ((value & 0x0F) << field.shift));
}

}  // namespace level
