// A patch created from a source to a target and applied to the source again: the check each
// table of round trips makes, of made-up images here and of CHIP_MAKE's outputs in
// tests/chip_check.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "rom_common/bps.h"
#include "rom_common/checksums.h"
#include "tests/support/temp_dir.h"

namespace rom_common_test {

struct RoundTrip {
  std::string name;
  test_support::Bytes source;
  test_support::Bytes target;
  std::size_t largest_patch;  // what a compact patch of this change needs at most
};

inline void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.name;
}

// The patch gives the target byte for byte, is no larger than the case allows, and declares
// both sizes and checksums.
inline void expect_round_trip(const RoundTrip& c) {
  test_support::Bytes patch = rom::create_bps(c.source, c.target);
  auto applied = rom::apply_bps(c.source, patch);
  ASSERT_TRUE(applied.ok()) << rom::describe(applied.error());
  EXPECT_TRUE(applied.value() == c.target);
  EXPECT_LE(patch.size(), c.largest_patch);

  auto decoded = rom::decode_bps(patch);
  ASSERT_TRUE(decoded.ok());
  const auto& p = decoded.value();
  EXPECT_EQ(p.source_size, c.source.size());
  EXPECT_EQ(p.target_size, c.target.size());
  EXPECT_EQ(p.metadata, "");
  EXPECT_EQ(p.source_crc, rom::crc32(c.source));
  EXPECT_EQ(p.target_crc, rom::crc32(c.target));
}

}  // namespace rom_common_test
