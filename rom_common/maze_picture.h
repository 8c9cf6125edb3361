// Pictures of mazes in the tile pictures of the editor: a level as the editor shows it, and a
// contact sheet of many mazes. Pictures are palette indices; png.h turns them into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level_editor/core/level.h"

namespace rom {

inline constexpr int kMaxScale = 8;

// One palette index (0 to 15) a pixel, row by row.
struct IndexedImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

// The 32 x 32 maze with cells of `cell_pixels` square (1 to 16), for pictures and thumbnails
// alike: row 0 as the editor's black wall bar, then the level's 31 rows of tile pictures, each
// pixel of a cell the pixel of its 16 x 16 tile picture nearest the middle of the square it
// stands for (at 16 the picture itself, at 4 every fourth pixel from the third on). A cell
// above 63 is drawn as floor, as the editor loads it. Refuses (std::invalid_argument) a cell
// size outside 1 to 16.
IndexedImage draw_maze(const level::Cells& cells, int cell_pixels);

// The 32 x 32 maze as the editor shows it: row 0 as its black wall bar, then the level's 31
// rows of tile pictures, each pixel a square of scale x scale (1 to kMaxScale), so the picture
// is 512 * scale pixels square. A cell above 63 is drawn as floor, as the editor loads it.
// Refuses (std::invalid_argument) a scale outside 1 to kMaxScale.
IndexedImage draw_level(const level::Cells& cells, int scale);

// Geometry of the contact sheet, in pixels at scale 1.
inline constexpr std::size_t kSheetColumns = 11;
inline constexpr std::size_t kThumbTile = 4;  // a tile drawn at a quarter of its size
inline constexpr std::size_t kThumbSize = 32 * kThumbTile;
inline constexpr std::size_t kSheetGap = 8;
inline constexpr std::size_t kTextHeight = 7;    // capitals and digits, 5 pixels wide
inline constexpr std::size_t kLabelHeight = 11;  // the number above each maze
inline constexpr std::size_t kSheetCellWidth = kThumbSize + kSheetGap;
inline constexpr std::size_t kSheetCellHeight = kLabelHeight + kThumbSize + kSheetGap;

// One maze of a contact sheet: its cells, or a caption that stands in their place (lines apart
// by '\n', of the capitals and digits the sheet's font has: A to F, I L N O S T X, 0 to 9, /
// and blank).
struct SheetMaze {
  const level::Cells* cells = nullptr;
  std::string caption;
};

// All mazes on one picture, 11 to a row in order, each at a quarter of its size under its
// number (the first maze is 1), on a light grey ground; then scaled by `scale` as above. A
// quarter-size tile is every fourth pixel of its picture, in rows and columns 2, 6, 10, 14.
// Maze i (from 0) lies in column i % 11 and row i / 11 of the sheet; its picture starts at
// x = 8 + column * 136, y = 8 + 11 + row * 147 (times scale); its number, 7 pixels high, 2
// below the top of its label. A maze without cells is a black frame round its caption. Refuses
// a bad scale as above, and (std::invalid_argument) a caption the font cannot draw or that does
// not fit.
IndexedImage draw_contact_sheet(std::span<const SheetMaze> mazes, int scale);
IndexedImage draw_contact_sheet(std::span<const level::Cells> mazes, int scale);

}  // namespace rom
