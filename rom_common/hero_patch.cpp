/*
 * Writes an attribute file's choices into both chip images: each speed choice sets four table
 * bytes, two per chip, and each shot power value sets a level and a half step in its own chip.
 */
#include "rom_common/hero_patch.h"

#include "rom_common/hero_tables.h"

namespace rom {

namespace {

void write_shot_power(HeroChip chip, const ShotPowerRow& row, std::uint8_t value) {
  if (value == attributes::NoChoice)
    return;
  // For example, 5 becomes level 2 and half step 1.
  chip[row.level_offset] = static_cast<std::uint8_t>(value >> 1);
  chip[row.half_step_offset] = static_cast<std::uint8_t>(value & 1);
}

}  // namespace

void patch_hero_chips(const attributes::AttributeFile& file, HeroChip chip_a, HeroChip chip_b) {
  for (std::size_t e = 0; e < kSpeedEntries; ++e) {
    std::uint8_t choice = file[e];
    if (choice >= SpeedCodeTable.size())
      continue;
    const SpeedCode& code = SpeedCodeTable[choice];
    chip_a[kFirstSpeedTable + e] = code.first_a;
    chip_b[kFirstSpeedTable + e] = code.first_b;
    chip_a[kSecondSpeedTable + e] = code.second_a;
    chip_b[kSecondSpeedTable + e] = code.second_b;
  }
  for (const ShotPowerRow& row : ShotPowerOffsets) {
    // Both chips use the same offsets; only the chosen value may differ.
    write_shot_power(chip_a, row, file[row.byte_a]);
    write_shot_power(chip_b, row, file[row.byte_b]);
  }
}

}  // namespace rom
