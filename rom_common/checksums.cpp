/*
 * Computes the CRC-32, SHA-1 and byte sums of a span in memory and turns the first two into hex
 * text. The CRC tables are built at compile time, the single-byte table first and the eight slices
 * from it; crc32 takes eight bytes a step from the slices and finishes byte by byte. sha1 passes
 * whole 64-byte blocks through sha1_block, which updates the five-word state in place, then pads
 * the tail. Nothing is kept between calls: a CRC continues only through the value the caller
 * passes back.
 */
#include "rom_common/checksums.h"

#include <cstddef>

namespace rom {

namespace {

// Entry n is what byte n leaves after eight shifts, lowest bit first; the polynomial is XORed in
// whenever a 1 is shifted out.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

constexpr auto kCrcTable = make_crc_table();

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so eight bytes
// cost eight look-ups and no dependent chain (a zip archive's members are checked whole).
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_crc_slices() {
  std::array<std::array<std::uint32_t, 256>, 8> slices{};
  slices[0] = kCrcTable;
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n)
      slices[k][n] = kCrcTable[slices[k - 1][n] & 0xFFu] ^ (slices[k - 1][n] >> 8);
  }
  return slices;
}

constexpr auto kCrcSlices = make_crc_slices();

// bits must be from 1 to 31: 0 would shift right by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t rotate_left(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// One 64-byte block of SHA-1.
void sha1_block(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 80; ++i) {
    w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    std::uint32_t next = rotate_left(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotate_left(b, 30);
    b = a;
    a = next;
  }
  // Adding to the state the block began with chains the blocks, so they must come in message
  // order.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // Undoes the inversion made on return, so an earlier result can be continued; an empty span
  // gives crc back unchanged.
  crc = ~crc;
  std::size_t at = 0;
  const auto& t = kCrcSlices;
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint8_t* b = bytes.data() + at;
    const std::uint32_t low = crc ^ (std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                     std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
    // b[0] has seven bytes after it in this step, so it takes t[7]; b[7] has none and takes t[0].
    crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
          t[4][low >> 24] ^ t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
  }
  for (; at < bytes.size(); ++at)
    crc = kCrcTable[(crc ^ bytes[at]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

Sha1Digest sha1(std::span<const std::uint8_t> bytes) {
  std::array<std::uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::size_t whole = bytes.size() / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) {
    sha1_block(state, bytes.data() + at);
  }

  // The tail, the 0x80 mark and the message length in bits fill one or two last blocks.
  std::uint8_t tail[128] = {};
  std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) {
    tail[i] = bytes[whole + i];
  }
  tail[rest] = 0x80;
  // The mark and the 8 length bytes need 9 free bytes: a rest of 55 just fits one block (55 + 1 +
  // 8 = 64), 56 needs two.
  std::size_t tail_size = rest < 56 ? 64 : 128;
  std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) {
    tail[tail_size - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  for (std::size_t at = 0; at < tail_size; at += 64) {
    sha1_block(state, tail + at);
  }

  Sha1Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

std::uint8_t sum8(std::span<const std::uint8_t> bytes) {
  // The wrap at 65536 does no harm here, since 256 divides it.
  return static_cast<std::uint8_t>(sum16(bytes));
}

std::uint16_t sum16(std::span<const std::uint8_t> bytes) {
  std::uint16_t sum = 0;
  for (std::uint8_t byte : bytes) {
    sum = static_cast<std::uint16_t>(sum + byte);
  }
  return sum;
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string crc32_hex(std::uint32_t crc) {
  std::string text(8, '0');
  // Filled from the last digit back, so leading zeros stay: 0x1A gives "0000001a".
  for (int i = 7; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kHexDigits[crc & 0xFu];
    crc >>= 4;
  }
  return text;
}

std::string digest_hex(const Sha1Digest& digest) {
  std::string text;
  for (std::uint8_t byte : digest) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0xFu];
  }
  return text;
}

}  // namespace rom
