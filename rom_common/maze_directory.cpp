/*
 * Finds a maze's record in the ROM pair and decodes it. A maze number selects a bank and a
 * directory entry, which together give the record's offset; the header is read there and the
 * stream after it is decoded into a grid. A number outside the bank table ends the path early with
 * nothing.
 */
#include "rom_common/maze_directory.h"

#include <algorithm>

namespace rom {

std::optional<Bank> bank_of(int maze) {
  for (const Bank& bank : kBankTable) {
    if (maze >= bank.first_maze && maze <= bank.last_maze)
      return bank;
  }
  return std::nullopt;
}

std::optional<std::size_t> maze_record_offset(const RomPair& pair, int maze) {
  auto bank = bank_of(maze);
  if (!bank)
    return std::nullopt;
  // For maze 20 the bank base is 0x1000, so an entry ending in 0x234 gives 0x1234; the entry's
  // higher bits play no part.
  return bank->base + entry_in_bank(pair.long_word(directory_entry_offset(maze)));
}

level::LevelHeader read_record_header(const RomPair& pair, std::size_t record_offset) {
  level::LevelHeader header;
  for (std::size_t i = 0; i < header.bytes.size(); ++i) {
    header.bytes[i] = pair.byte(record_offset + i);
  }
  return header;
}

DecodedRecord decode_record(const RomPair& pair, std::size_t record_offset) {
  DecodedRecord decoded;
  decoded.level.header = read_record_header(pair, record_offset);
  Grid grid = initial_grid();
  // The cells are copied whatever the result says, so callers must check it before relying on the
  // level.
  decoded.result = decode_maze_stream(pair.bytes(), record_offset + kRecordStreamOffset,
                                      decoded.level.header, grid);
  // Row 0 is the top wall that every maze has; the level starts at row 1.
  std::copy(grid.begin() + kFirstLevelCell, grid.end(), decoded.level.cells.begin());
  return decoded;
}

std::optional<DecodedRecord> decode_maze(const RomPair& pair, int maze) {
  auto record = maze_record_offset(pair, maze);
  if (!record)
    return std::nullopt;
  return decode_record(pair, *record);
}

std::string hex_digits(std::uint64_t value, int digits) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // The loop runs at least once, so 0 gives "0" even when digits is 0 or negative.
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < static_cast<std::size_t>(std::max(digits, 0)))
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

}  // namespace rom
