// The maze directory of the 10A/10B pair and the banks in which the game's mazes lie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "level_editor/core/level.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"

namespace rom {

inline constexpr int kMazeCount = 117;

// Pair offset of the four-byte big-endian entry of maze n (1 to 117): 12 for maze 1.
constexpr std::size_t directory_entry_offset(int maze) {
  return 4 * static_cast<std::size_t>(maze) + 8;
}
// Pair offset just past the last entry: 480.
inline constexpr std::size_t kDirectoryEnd = directory_entry_offset(kMazeCount) + 4;

// A bank holds the 4096 bytes that the low 12 bits of an entry reach from its base.
inline constexpr std::size_t kBankSize = 0x1000;
inline constexpr std::uint32_t kInBankMask = kBankSize - 1;

// The low 12 bits of a directory entry: where in its bank CHIP_DIG reads the maze's record.
constexpr std::size_t entry_in_bank(std::uint32_t entry) {
  return entry & kInBankMask;
}

// The entry with its low 12 bits set to an in-bank offset (taken modulo the bank size), its bits
// 12 to 31 as they were.
constexpr std::uint32_t entry_with_offset(std::uint32_t entry, std::size_t in_bank) {
  return (entry & ~kInBankMask) | (static_cast<std::uint32_t>(in_bank) & kInBankMask);
}

struct Bank {
  int first_maze;
  int last_maze;
  std::uint32_t base;  // pair offset
};

inline constexpr std::array<Bank, 8> kBankTable = {{
    {1, 17, 0x0000},
    {18, 33, 0x1000},
    {34, 48, 0x2000},
    {49, 63, 0x3000},
    {64, 77, 0x4000},
    {78, 89, 0x5000},
    {90, 106, 0x6000},
    {107, 117, 0x7000},
}};

// The bank that holds maze n, or nothing outside 1 to 117.
std::optional<Bank> bank_of(int maze);

// Pair offset of maze n's record: the low 12 bits of its entry plus its bank's base, so 0 to
// 0x7FFF. Nothing outside 1 to 117.
std::optional<std::size_t> maze_record_offset(const RomPair& pair, int maze);

// The 11 header bytes at the start of a record; bytes beyond the image read as kPastEnd.
level::LevelHeader read_record_header(const RomPair& pair, std::size_t record_offset);

inline constexpr std::size_t kRecordStreamOffset = level::kHeaderSize;

// A maze record as the extractor reads it: the level (the record's 11 header bytes and cells 32
// to 1023 of the decoded grid) and how its stream decoded.
struct DecodedRecord {
  level::Level level;
  DecodeResult result;
};

// Decodes the record at a pair offset: the header from there, the stream after it. Safe on any
// bytes, as the decoder is.
DecodedRecord decode_record(const RomPair& pair, std::size_t record_offset);

// Maze n of a 10A/10B pair, read where maze_record_offset places it. Nothing outside 1 to 117.
std::optional<DecodedRecord> decode_maze(const RomPair& pair, int maze);

// An address, an offset or an entry in lower-case hex with at least `digits` digits and no "0x",
// for messages: hex_digits(0x1a, 4) is "001a".
std::string hex_digits(std::uint64_t value, int digits);

}  // namespace rom
