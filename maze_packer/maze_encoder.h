// The encoder of the compressed maze stream: the inverse of decode_maze_stream.
//
// It turns a level's 992 cells into a stream and the four-entry pattern table that the stream
// is meant for (header bytes 7 to 10). Decoding that stream with that table into initial_grid()
// gives back exactly the cells, with the cursor ending at exactly 1024, so the decoder's
// verdict is "Maze not badly mauled.\n". A stream is never longer than the 992-byte literal
// one: the encoder decodes its own stream before giving it, and should that ever not give back
// the cells, it gives the literal stream instead.
//
// The streams keep clear of what the game's own decoder may do differently from ours: no run
// reaches past cell 1023 and no column run reaches above row 1, so the top wall is never
// written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "level_editor/core/level.h"
#include "rom_common/bytes.h"
#include "rom_common/maze_stream.h"
#include "rom_common/result.h"

namespace packer {

using rom::PatternTable;

struct EncodedMaze {
  PatternTable patterns;
  rom::Bytes stream;
};

// A cell that no stream can carry, because a byte of 64 or more reads as a run opcode.
struct UnencodableCell {
  std::size_t cell;    // level cell index, 0 to 991
  std::uint8_t value;  // 64 to 255

  // "cell 40 (row 2, column 8) holds 64; a maze cell must be a tile code from 0 to 63"
  std::string message() const;
};

using EncodeResult = rom::Result<EncodedMaze, UnencodableCell>;

// Encodes the cells with the pattern table that gives the shortest stream among the tables it
// tries (each fitted to this maze). Refuses a maze with a cell above 63, naming the first one.
EncodeResult encode_maze_stream(const level::Cells& cells);

// Encodes the cells for a given pattern table. The stream is correct for any table; how short
// it is depends on how well the table fits. Refuses cells above 63 as above.
EncodeResult encode_maze_stream(const level::Cells& cells, const PatternTable& patterns);

}  // namespace packer
