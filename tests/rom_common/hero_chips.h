// 6A and 6B chip images and the bytes a hero patch may change in them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace rom_common_test {

inline constexpr std::size_t kChip = 32768;

// Byte offset in a chip and the value it must hold.
using Changes = std::map<std::size_t, std::uint8_t>;

// `got` is a chip: `source` with exactly the given bytes changed. `label` names it in failures.
inline void expect_only_changes(const test_support::Bytes& source, const test_support::Bytes& got,
                                const Changes& changes, const std::string& label) {
  ASSERT_EQ(got.size(), kChip) << label;
  for (std::size_t k = 0; k < kChip; ++k) {
    auto it = changes.find(k);
    std::uint8_t want = it == changes.end() ? source[k] : it->second;
    if (got[k] != want) {
      ADD_FAILURE() << label << " offset " << k << ": " << int(got[k]) << ", expected "
                    << int(want);
    }
  }
}

}  // namespace rom_common_test
