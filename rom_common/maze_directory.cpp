#include "rom_common/maze_directory.h"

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
  std::size_t entry = directory_entry_offset(maze);
  std::size_t in_bank = (pair.byte(entry + 2) & 0x0Fu) << 8 | pair.byte(entry + 3);
  return bank->base + in_bank;
}

level::LevelHeader read_record_header(const RomPair& pair, std::size_t record_offset) {
  level::LevelHeader header;
  for (std::size_t i = 0; i < header.bytes.size(); ++i) {
    header.bytes[i] = pair.byte(record_offset + i);
  }
  return header;
}

}  // namespace rom
