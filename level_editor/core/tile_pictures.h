// The 64 tile pictures and their colour table, as plain data: each tile is 16 x 16 palette
// indices, row by row. They come from the editor's own XPM pictures (level_editor/pictures),
// read by read_xpm_lines, so every program that draws a maze draws exactly what the editor
// shows. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstdint>

#include "level_editor/core/level.h"
#include "level_editor/core/xpm.h"

namespace level {

inline constexpr int kTilePixels = 16;  // a tile is this many pixels wide and high
inline constexpr int kPaletteSize = 16;

using TilePalette = std::array<Colour, kPaletteSize>;

// Pixel (x, y) of a tile is element y * 16 + x, a palette index from 0 to 15.
using TilePicture = std::array<std::uint8_t, kTilePixels * kTilePixels>;

// The colour table that all 64 pictures share, in index order.
const TilePalette& tile_palette();

// The picture of a tile code. Refuses (std::out_of_range) a code above 63.
const TilePicture& tile_picture(TileCode code);

}  // namespace level
