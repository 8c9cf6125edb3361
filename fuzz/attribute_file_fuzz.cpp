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

// 6A at 84 + e, 6B at 84 + e, 6A at 92 + e, 6B at 92 + e, for each speed choice 0 to 7.
constexpr std::array<std::array<std::uint8_t, 4>, 8> kSpeedBytes = {{
    {0x00, 0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00, 0x01},
    {0x00, 0x80, 0x00, 0x03},
    {0x01, 0x00, 0x00, 0x00},
    {0x01, 0x00, 0x00, 0x01},
    {0x02, 0x00, 0x00, 0x00},
    {0x04, 0x00, 0x00, 0x00},
    {0x08, 0x00, 0x00, 0x00},
}};
constexpr std::array<std::size_t, 4> kLevelOffsets = {2907, 2908, 2911, 2912};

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
  for (std::size_t e = 0; e < 8; ++e) {
    if (file[e] > 7)
      continue;
    const auto& row = kSpeedBytes[file[e]];
    want_a[84 + e] = row[0];
    want_b[84 + e] = row[1];
    want_a[92 + e] = row[2];
    want_b[92 + e] = row[3];
  }
  for (std::size_t r = 0; r < kLevelOffsets.size(); ++r) {
    for (unsigned chip = 0; chip < 2; ++chip) {
      std::uint8_t v = file[16 + 2 * r + chip];
      if (v == attributes::NoChoice)
        continue;
      auto& want = chip == 0 ? want_a : want_b;
      want[kLevelOffsets[r]] = static_cast<std::uint8_t>(v >> 1);
      want[kLevelOffsets[r] + 6] = static_cast<std::uint8_t>(v & 1);
    }
  }

  rom::patch_hero_chips(file, rom::HeroChip(a.data(), rom::kHeroChipSize),
                        rom::HeroChip(b.data(), rom::kHeroChipSize));
  require(a == want_a, "6A changes only in its speed and shot power bytes, as the file says");
  require(b == want_b, "6B changes only in its speed and shot power bytes, as the file says");
  return 0;
}
