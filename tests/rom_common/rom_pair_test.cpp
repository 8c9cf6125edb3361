#include "rom_common/rom_pair.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;

TEST(RomPair, WordsAreBigEndian) {
  // Index i of a chip lands at pair offset 2i for A and 2i + 1 for B. Index 3 therefore makes the
  // word at offset 6, 0x1234, and index 4 the two bytes after it.
  Bytes a(16, 0), b(16, 0);
  a[3] = 0x12;
  b[3] = 0x34;
  a[4] = 0x56;
  b[4] = 0x78;
  auto p = rom::RomPair::from_chips(a, b);
  EXPECT_EQ(p.word(6), 0x1234);
  EXPECT_EQ(p.long_word(6), 0x12345678u);

  rom::RomPair q(16);
  q.set_long_word(12, 0x00068C00);
  EXPECT_EQ(q.byte(12), 0x00);
  EXPECT_EQ(q.byte(13), 0x06);
  EXPECT_EQ(q.byte(14), 0x8C);
  EXPECT_EQ(q.byte(15), 0x00);
}

TEST(RomPair, ReadsPastTheImageGivePastEndValue) {
  rom::RomPair p(4);
  p.set_byte(7, 0x11);
  EXPECT_EQ(p.byte(7), 0x11);
  EXPECT_EQ(p.byte(8), rom::kPastEnd);
  // The word straddles the end: its high byte is the last real one, 0x11, and its low byte is the
  // past-end value.
  EXPECT_EQ(p.word(7), 0x11FF);
}

TEST(RomPair, WriteAppendsEachChipOnce) {
  Bytes a = test_support::pattern(8, 1);
  Bytes b = test_support::pattern(8, 50);
  auto p = rom::RomPair::from_chips(a, b);
  Bytes out_a, out_b;
  rom::write_rom_pair(p, out_a, out_b);
  EXPECT_EQ(out_a, a);
  EXPECT_EQ(out_b, b);
  // The second call must leave the first 8 bytes in place and add the same 8 after them.
  rom::write_rom_pair(p, out_a, out_b);
  ASSERT_EQ(out_a.size(), 16u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), out_a.begin() + 8));
}

}  // namespace
