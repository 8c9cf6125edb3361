// Writing BPS patches (the format: bps_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rom_common/bps_format.h"
#include "rom_common/bytes.h"

namespace rom {

// A patch that turns source into target, as short as its matching finds: runs the source has
// at the same offset, matches anywhere in the source and repeats in the target are copied,
// the rest is carried in the patch. The search is bounded so that its time grows with the
// sizes, not faster: in a long stretch where nothing matches it looks at fewer and fewer
// offsets, so a match shorter than a few dozen bytes there may be missed. Refuses
// (std::length_error) a source or target above kMaxPatchTarget.
// After this many bytes without a match, the search begins to skip offsets.
inline constexpr std::size_t kBpsFullSearch = 4096;

rom::Bytes create_bps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                      std::string_view metadata = {});

// The varint codes, for the writer and tests that build patches by hand.
void append_varint(rom::Bytes& out, std::uint64_t value);
void append_signed_varint(rom::Bytes& out, std::int64_t value);

}  // namespace rom
