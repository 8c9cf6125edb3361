/*
 * Walks the slots of a maze pair in order and gives one report for each, empty slots included, so
 * that the index in the result is the slot number. A filled slot is looked at twice, once through
 * the suite's decoder and once as plain cell bytes; SlotReport::exact() needs both views to agree.
 */
#include "chip_check/maze_survey.h"

#include <algorithm>

#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"

namespace chip_check {

std::vector<SlotReport> survey_slots(const rom::RomPair& maze_pair) {
  std::vector<SlotReport> slots;
  auto image = maze_pair.bytes();
  for (std::size_t slot = 0; slot < rom::kSlotCount; ++slot) {
    SlotReport report;
    report.slot = slot;
    std::size_t start = slot * rom::kSlotSize;
    auto bytes = image.subspan(start, rom::kSlotSize);
    // One byte other than 0xFF anywhere in the slot makes it filled. An empty slot keeps the
    // default result and is not decoded.
    report.filled =
        std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != rom::kPastEnd; });
    if (report.filled) {
      level::LevelHeader header = rom::read_record_header(maze_pair, start);
      // The grid is made anew for each slot, so no cells of one record can show up in the next.
      rom::Grid grid = rom::initial_grid();
      std::size_t stream = start + rom::kRecordStreamOffset;
      report.result = rom::decode_maze_stream(image, stream, header, grid);
      // These are the 992 bytes where a literal record keeps its cells, however many the decoder
      // read. The position stored counts from the start of the stream, not of the slot.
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
