// The suite's byte buffer: a file's or a chip's contents.
#pragma once

#include <cstdint>
#include <vector>

namespace rom {

using Bytes = std::vector<std::uint8_t>;

// A read past the end of a file comes in as this value, as an erased EPROM reads.
inline constexpr std::uint8_t kPastEnd = 0xFF;

}  // namespace rom
