// The attribute file reader and the patch it drives, on arbitrary files.
//
// Input: an attribute file's bytes, of any length, handed over as a buffer of exactly that
// length. The patch is applied to two chip images of known bytes; only the speed and shot
// power tables may change, and only as the file's bytes say.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "attribute_editor/core/attribute_file.h"
#include "fuzz/require.h"
#include "rom_common/hero_patch.h"
#include "rom_common/hero_tables.h"
#include "rom_common/rom_pair.h"

namespace {

using fuzz::require;

// Two chip images of known bytes, made once.
const std::vector<std::uint8_t>& original(unsigned chip) {
  static const auto images = [] {
    std::array<std::vector<std::uint8_t>, 2> made;
    for (unsigned c = 0; c < 2; ++c) {
      made[c].resize(rom::kHeroChipSize);
      for (std::size_t i = 0; i < made[c].size(); ++i) {
        made[c][i] = static_cast<std::uint8_t>(i * 13 + c * 101 + 7);
      }
    }
    return made;
  }();
  return images[chip];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const attributes::AttributeFile file = attributes::parse_attribute_file(bytes);
  for (std::size_t n = 0; n < file.size(); ++n) {
    require(file[n] == (n < size ? data[n] : attributes::NoChoice),
            "the first 24 bytes as they stand, NoChoice for the missing ones");
  }

  std::vector<std::uint8_t> a = original(0), b = original(1);
  std::vector<std::uint8_t> want_a = a, want_b = b;
  for (std::size_t e = 0; e < rom::kSpeedEntries; ++e) {
    if (file[e] >= rom::SpeedCodeTable.size())
      continue;
    const rom::SpeedCode& row = rom::SpeedCodeTable[file[e]];
    want_a[rom::kFirstSpeedTable + e] = row.first_a;
    want_b[rom::kFirstSpeedTable + e] = row.first_b;
    want_a[rom::kSecondSpeedTable + e] = row.second_a;
    want_b[rom::kSecondSpeedTable + e] = row.second_b;
  }
  for (const rom::ShotPowerRow& row : rom::ShotPowerOffsets) {
    for (unsigned chip = 0; chip < 2; ++chip) {
      std::uint8_t v = file[chip == 0 ? row.byte_a : row.byte_b];
      if (v == attributes::NoChoice)
        continue;
      auto& want = chip == 0 ? want_a : want_b;
      want[row.level_offset] = static_cast<std::uint8_t>(v >> 1);
      want[row.half_step_offset] = static_cast<std::uint8_t>(v & 1);
    }
  }

  rom::patch_hero_chips(file, rom::HeroChip(a.data(), rom::kHeroChipSize),
                        rom::HeroChip(b.data(), rom::kHeroChipSize));
  require(a == want_a, "6A changes only in its speed and shot power bytes, as the file says");
  require(b == want_b, "6B changes only in its speed and shot power bytes, as the file says");
  return 0;
}
