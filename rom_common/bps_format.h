// Patches in the BPS format: the changes that turn one file (the source) into another (the
// target), so that a maze set or a hero tweak can be shared without the game's own ROMs.
//
// A patch is "BPS1", then the source size, the target size and the metadata size as varints,
// the metadata, a list of actions that write the target from its start to its end, and three
// CRC-32s (little-endian): of the source, of the target, and of the patch up to that last one.
// An action is one varint, ((length - 1) << 2) | kind:
//   SourceRead  copies `length` source bytes from the current target offset;
//   TargetRead  copies `length` bytes that follow it in the patch;
//   SourceCopy  is followed by a signed varint that moves a source cursor, then copies from it;
//   TargetCopy  likewise with a cursor into the target written so far (it may overlap).
// A varint holds 7 bits a byte, low bits first, the last byte marked by its top bit; each byte
// after the first also adds one more step, so every number has one shortest form.
// A signed varint holds (|n| << 1) | (n < 0).
//
// This header holds what the reader (bps_reader.h) and the writer (bps_writer.h) share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rom {

// The largest file a patch may make or be made from. Chip images are far smaller; the bound
// keeps a tiny hostile patch from asking for gigabytes.
inline constexpr std::uint64_t kMaxPatchTarget = std::uint64_t{64} << 20;

enum class BpsKind : std::uint8_t {
  kSourceRead = 0,
  kTargetRead = 1,
  kSourceCopy = 2,
  kTargetCopy = 3
};

inline constexpr std::array<std::uint8_t, 4> kBpsMagic = {'B', 'P', 'S', '1'};
// The three CRC-32s at the end.
inline constexpr std::size_t kBpsFooterSize = 12;

}  // namespace rom
