/*
 * Compares rom::crc32 with zlib's over the same data, computed in two pieces.
 */
#include "rom_common/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;

// zlib's CRC-32 is an independent implementation of the same code.
TEST(Crc32, AgreesWithZlibAndContinuesAcrossPieces) {
  Bytes data = test_support::pattern(70'000, 3, 131);
  // Splits at 0 and at the full size leave one piece empty, which must not change the running CRC
  // passed on as the second argument.
  for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, data.size()}) {
    std::uint32_t first = rom::crc32(std::span(data).first(split));
    std::uint32_t whole = rom::crc32(std::span(data).subspan(split), first);
    EXPECT_EQ(whole, ::crc32(0, data.data(), static_cast<uInt>(data.size()))) << split;
  }
}

}  // namespace
