// Applying an attribute file to the 6A and 6B chip images, in memory.
#pragma once

#include <cstdint>
#include <span>

#include "attribute_editor/core/attribute_file.h"
#include "rom_common/rom_pair.h"

namespace rom {

using HeroChip = std::span<std::uint8_t, rom::kHeroChipSize>;

// Takes an attribute file and the two chip images, patched in place. Speed bytes 0 to 7 of 8 or
// more and shot power bytes of NoChoice leave their attribute as it was; armor bytes 8 to 15 are
// never used. Shot power values from 7 to 254 are written as level v >> 1 and half step v & 1,
// like the list's own values. No byte outside the speed and shot power tables changes.
void patch_hero_chips(const attributes::AttributeFile& file, HeroChip chip_a, HeroChip chip_b);

}  // namespace rom
