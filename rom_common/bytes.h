// The suite's byte buffer: a file's or a chip's contents.
#pragma once

#include <cstdint>
#include <vector>

namespace rom {

using Bytes = std::vector<std::uint8_t>;

}  // namespace rom
