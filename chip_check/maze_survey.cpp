#include "chip_check/maze_survey.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"

namespace chip_check {

namespace {

std::optional<std::size_t> slot_named_by(std::uint32_t entry) {
  for (std::size_t slot = 0; slot < rom::kSlotCount; ++slot) {
    if (entry == rom::slot_address(slot))
      return slot;
  }
  return std::nullopt;
}

}  // namespace

DecodedMaze decode_maze(const rom::RomPair& pair, int maze) {
  auto record = rom::maze_record_offset(pair, maze);
  auto decoded_record = rom::decode_maze(pair, maze);
  if (!record || !decoded_record) {
    throw std::out_of_range("maze " + std::to_string(maze) + " is not 1 to 117");
  }
  DecodedMaze decoded;
  decoded.maze = maze;
  decoded.entry = pair.long_word(rom::directory_entry_offset(maze));
  decoded.bank_base = rom::bank_of(maze)->base;
  decoded.record = *record;
  decoded.names_slot = slot_named_by(decoded.entry);
  decoded.result = decoded_record->result;
  decoded.cells = decoded_record->level.cells;
  return decoded;
}

std::vector<DecodedMaze> decode_all_mazes(const rom::RomPair& pair) {
  std::vector<DecodedMaze> mazes;
  mazes.reserve(rom::kMazeCount);
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    mazes.push_back(chip_check::decode_maze(pair, maze));
  }
  return mazes;
}

std::vector<SlotReport> survey_slots(const rom::RomPair& maze_pair) {
  std::vector<SlotReport> slots;
  auto image = maze_pair.bytes();
  for (std::size_t slot = 0; slot < rom::kSlotCount; ++slot) {
    SlotReport report;
    report.slot = slot;
    std::size_t start = slot * rom::kSlotSize;
    auto bytes = image.subspan(start, rom::kSlotSize);
    report.filled =
        std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != rom::kPastEnd; });
    if (report.filled) {
      level::LevelHeader header = rom::read_record_header(maze_pair, start);
      rom::Grid grid = rom::initial_grid();
      std::size_t stream = start + rom::kRecordStreamOffset;
      report.result = rom::decode_maze_stream(image, stream, header, grid);
      auto cells = image.subspan(stream, level::kCellCount);
      auto odd = std::find_if(cells.begin(), cells.end(),
                              [](std::uint8_t b) { return b > level::kMaxTileCode; });
      if (odd != cells.end()) {
        report.first_non_literal = static_cast<std::size_t>(odd - cells.begin());
      }
    }
    slots.push_back(report);
  }
  return slots;
}

}  // namespace chip_check
