// The checksums by which chip images are told apart: CRC-32 and SHA-1 as emulators and EPROM
// programmers print them, and the plain byte sums. Work on byte spans; nothing here reads files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace rom {

// CRC-32 with the polynomial 0xEDB88320 (the one of zlib, PNG and patch files). Pass the CRC
// of the bytes before to continue it: crc32(b, crc32(a)) is the CRC of a followed by b.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

using Sha1Digest = std::array<std::uint8_t, 20>;
Sha1Digest sha1(std::span<const std::uint8_t> bytes);

// The sum of all bytes, modulo 256 and modulo 65536.
std::uint8_t sum8(std::span<const std::uint8_t> bytes);
std::uint16_t sum16(std::span<const std::uint8_t> bytes);

// Lower-case hex: "cbf43926" (always 8 digits) and the 40 digits of a SHA-1.
std::string crc32_hex(std::uint32_t crc);
std::string digest_hex(const Sha1Digest& digest);

}  // namespace rom
