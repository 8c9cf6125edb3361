// The zip container's raw deflate (rom_common/zip_archive.h) by zlib.
#pragma once

#include "rom_common/zip_archive.h"

namespace codec {

class ZlibInflater final : public rom::Inflater {
 public:
  std::optional<rom::Bytes> inflate(std::span<const std::uint8_t> deflated,
                                    std::size_t size) const override;
};

}  // namespace codec
