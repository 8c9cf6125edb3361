/*
 * Turns a level's cells into a compressed stream and the pattern table it needs. Both overloads
 * first refuse cells that cannot be literals, then pass the work to detail::search_stream and give
 * its answer to checked, which decodes it again before it is returned. The refusal has to come
 * first because the literal fallback in checked is correct just for cells up to 63.
 */
#include "maze_packer/maze_encoder.h"

#include <algorithm>
#include <optional>

#include "maze_packer/search.h"
#include "maze_packer/target_grid.h"
#include "rom_common/maze_stream.h"

namespace packer {
namespace {

std::optional<UnencodableCell> first_unencodable(const level::Cells& cells) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k] > level::kMaxTileCode) {
      return UnencodableCell{k, cells[k]};
    }
  }
  return std::nullopt;
}

// The encoder's own check that the stream decodes back to the cells; should it ever fail, the
// literal stream, which always does, is given instead.
EncodedMaze checked(std::optional<EncodedMaze> maze, const PatternTable& table,
                    const level::Cells& cells) {
  if (maze) {
    level::LevelHeader header;
    rom::set_pattern_table(header, maze->patterns);
    rom::Grid grid = rom::initial_grid();
    rom::DecodeResult result = rom::decode_maze_stream(maze->stream, 0, header, grid);
    // A clean verdict is not enough: the whole stream must be consumed, it may not be longer than
    // the literal one, and the cells must match.
    if (result.clean() && result.bytes_read == maze->stream.size() &&
        maze->stream.size() <= cells.size() &&
        std::equal(cells.begin(), cells.end(), grid.begin() + rom::kFirstLevelCell)) {
      return *maze;
    }
  }
  return EncodedMaze{table, rom::Bytes(cells.begin(), cells.end())};
}

}  // namespace

std::string UnencodableCell::message() const {
  return "cell " + std::to_string(cell) + " (row " + std::to_string(cell / level::kColumns + 1) +
         ", column " + std::to_string(cell % level::kColumns) + ") holds " + std::to_string(value) +
         "; a maze cell must be a tile code from 0 to 63";
}

EncodeResult encode_maze_stream(const level::Cells& cells) {
  if (auto bad = first_unencodable(cells)) {
    return *bad;
  }
  PatternTable idle;
  // This table goes out with the literal stream alone; a searched stream brings its own.
  idle.fill(detail::kIdleEntry);
  return checked(detail::search_stream(cells), idle, cells);
}

EncodeResult encode_maze_stream(const level::Cells& cells, const PatternTable& patterns) {
  if (auto bad = first_unencodable(cells)) {
    return *bad;
  }
  return checked(detail::search_stream(cells, patterns), patterns, cells);
}

}  // namespace packer
