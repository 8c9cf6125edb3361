/*
 * Checks CRC-32, SHA-1 and the plain 8- and 16-bit sums against known results. The published
 * values run as one parameterised test per input, compared as lower-case hex text. Two further
 * tests cover message lengths around the SHA-1 block size and sums that overflow their width.
 */
#include "rom_common/checksums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

struct Known {
  std::string name;
  Bytes input;
  std::string crc;
  std::string sha1;
};

void PrintTo(const Known& c, std::ostream* os) {
  *os << c.name;
}

// Published check values; the long inputs cross SHA-1's block and padding boundaries.
const Known kKnown[] = {
    {"empty", {}, "00000000", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"check_string", bytes_of("123456789"), "cbf43926", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
    {"abc", bytes_of("abc"), "352441c2", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"two_blocks_of_padding", bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
     "171a3f5f", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"fox", bytes_of("The quick brown fox jumps over the lazy dog"), "414fa339",
     "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    {"million_a", Bytes(1'000'000, 'a'), "dc25bfbc", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

class KnownValues : public ::testing::TestWithParam<Known> {};

TEST_P(KnownValues, Crc32AndSha1AreThePublishedOnes) {
  const Known& k = GetParam();
  EXPECT_EQ(rom::crc32_hex(rom::crc32(k.input)), k.crc);
  EXPECT_EQ(rom::digest_hex(rom::sha1(k.input)), k.sha1);
}

INSTANTIATE_TEST_SUITE_P(Checksums, KnownValues, ::testing::ValuesIn(kKnown),
                         [](const auto& test) { return test.param.name; });

// Sorting the 21 digests puts equal ones side by side, so adjacent_find reaching the end proves
// them all distinct. A message of 55 bytes plus the 0x80 mark and the 8-byte length fills a block
// of 64 exactly; with 56 a second block is needed.
TEST(Sha1, EveryTailLengthAroundABlockGivesADistinctDigest) {
  // 55, 56 and 64 bytes are the edges of the padding; a wrong length field or a lost tail
  // byte makes two of these collide.
  std::vector<std::string> digests;
  for (std::size_t n = 50; n <= 70; ++n) {
    digests.push_back(rom::digest_hex(rom::sha1(Bytes(n, 'a'))));
  }
  std::sort(digests.begin(), digests.end());
  EXPECT_EQ(std::adjacent_find(digests.begin(), digests.end()), digests.end());
  // 64 'a's, a published value: the padding takes a whole second block.
  EXPECT_EQ(rom::digest_hex(rom::sha1(Bytes(64, 'a'))), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

struct SumCase {
  Bytes input;
  unsigned sum8;
  unsigned sum16;
};

// Each sum keeps only its low bits: FF + 01 is 0x100, which is 0 in eight bits and 0x0100 in
// sixteen, while 65536 ones make 0x10000 and leave 0 in both.
TEST(Sums, WrapAtTheirWidths) {
  const SumCase cases[] = {
      {{}, 0x00, 0x0000},
      {{0xFF, 0x01}, 0x00, 0x0100},
      {{0x12, 0x34, 0x56}, 0x9C, 0x009C},
      {Bytes(258, 0xFF), 0xFE, 0x00FE},  // 258 * 255 = 65790 = 0x100FE
      {Bytes(65536, 0x01), 0x00, 0x0000},
  };
  for (const SumCase& c : cases) {
    EXPECT_EQ(rom::sum8(c.input), c.sum8) << c.input.size();
    EXPECT_EQ(rom::sum16(c.input), c.sum16) << c.input.size();
  }
}

}  // namespace
