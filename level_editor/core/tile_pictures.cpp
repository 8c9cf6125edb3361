/*
 * Turns the 64 included XPM pictures into one shared palette and 64 arrays of palette indices. The
 * first call of either public function parses and checks the whole set, and later calls return
 * references into the same stored result. Tile 0 supplies the palette and the others are compared
 * with it, which is what lets a pixel index stand for the same colour in each tile. A picture that
 * fails a check throws, so callers do not get a partly filled set.
 */
#include "level_editor/core/tile_pictures.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "level_editor/core/xpm.h"

namespace level {

namespace {

// The editor's own pictures, included rather than copied, so there is one copy of every pixel.
#include "level_editor/pictures/tile_00.xpm"
#include "level_editor/pictures/tile_01.xpm"
#include "level_editor/pictures/tile_02.xpm"
#include "level_editor/pictures/tile_03.xpm"
#include "level_editor/pictures/tile_04.xpm"
#include "level_editor/pictures/tile_05.xpm"
#include "level_editor/pictures/tile_06.xpm"
#include "level_editor/pictures/tile_07.xpm"
#include "level_editor/pictures/tile_08.xpm"
#include "level_editor/pictures/tile_09.xpm"
#include "level_editor/pictures/tile_10.xpm"
#include "level_editor/pictures/tile_11.xpm"
#include "level_editor/pictures/tile_12.xpm"
#include "level_editor/pictures/tile_13.xpm"
#include "level_editor/pictures/tile_14.xpm"
#include "level_editor/pictures/tile_15.xpm"
#include "level_editor/pictures/tile_16.xpm"
#include "level_editor/pictures/tile_17.xpm"
#include "level_editor/pictures/tile_18.xpm"
#include "level_editor/pictures/tile_19.xpm"
#include "level_editor/pictures/tile_20.xpm"
#include "level_editor/pictures/tile_21.xpm"
#include "level_editor/pictures/tile_22.xpm"
#include "level_editor/pictures/tile_23.xpm"
#include "level_editor/pictures/tile_24.xpm"
#include "level_editor/pictures/tile_25.xpm"
#include "level_editor/pictures/tile_26.xpm"
#include "level_editor/pictures/tile_27.xpm"
#include "level_editor/pictures/tile_28.xpm"
#include "level_editor/pictures/tile_29.xpm"
#include "level_editor/pictures/tile_30.xpm"
#include "level_editor/pictures/tile_31.xpm"
#include "level_editor/pictures/tile_32.xpm"
#include "level_editor/pictures/tile_33.xpm"
#include "level_editor/pictures/tile_34.xpm"
#include "level_editor/pictures/tile_35.xpm"
#include "level_editor/pictures/tile_36.xpm"
#include "level_editor/pictures/tile_37.xpm"
#include "level_editor/pictures/tile_38.xpm"
#include "level_editor/pictures/tile_39.xpm"
#include "level_editor/pictures/tile_40.xpm"
#include "level_editor/pictures/tile_41.xpm"
#include "level_editor/pictures/tile_42.xpm"
#include "level_editor/pictures/tile_43.xpm"
#include "level_editor/pictures/tile_44.xpm"
#include "level_editor/pictures/tile_45.xpm"
#include "level_editor/pictures/tile_46.xpm"
#include "level_editor/pictures/tile_47.xpm"
#include "level_editor/pictures/tile_48.xpm"
#include "level_editor/pictures/tile_49.xpm"
#include "level_editor/pictures/tile_50.xpm"
#include "level_editor/pictures/tile_51.xpm"
#include "level_editor/pictures/tile_52.xpm"
#include "level_editor/pictures/tile_53.xpm"
#include "level_editor/pictures/tile_54.xpm"
#include "level_editor/pictures/tile_55.xpm"
#include "level_editor/pictures/tile_56.xpm"
#include "level_editor/pictures/tile_57.xpm"
#include "level_editor/pictures/tile_58.xpm"
#include "level_editor/pictures/tile_59.xpm"
#include "level_editor/pictures/tile_60.xpm"
#include "level_editor/pictures/tile_61.xpm"
#include "level_editor/pictures/tile_62.xpm"
#include "level_editor/pictures/tile_63.xpm"

// A picture's strings with their number, which a bare pointer would lose. It owns nothing and
// points at the included arrays, which last as long as the program.
struct XpmFile {
  const char* const* lines;
  std::size_t count;
};

// Takes the array by reference so that N is deduced from it; passed as a pointer, the array would
// no longer tell its length.
template <std::size_t N>
constexpr XpmFile xpm(const char* (&lines)[N]) {
  return {lines, N};
}

// The position in this table is the tile code: parse_pictures stores entry i as tile i and names
// it in its messages. Swapping two entries would compile and pass the checks, but show the wrong
// pictures.
const std::array<XpmFile, kTileCount> kXpmFiles = {{
    xpm(tile_00), xpm(tile_01), xpm(tile_02), xpm(tile_03), xpm(tile_04), xpm(tile_05),
    xpm(tile_06), xpm(tile_07), xpm(tile_08), xpm(tile_09), xpm(tile_10), xpm(tile_11),
    xpm(tile_12), xpm(tile_13), xpm(tile_14), xpm(tile_15), xpm(tile_16), xpm(tile_17),
    xpm(tile_18), xpm(tile_19), xpm(tile_20), xpm(tile_21), xpm(tile_22), xpm(tile_23),
    xpm(tile_24), xpm(tile_25), xpm(tile_26), xpm(tile_27), xpm(tile_28), xpm(tile_29),
    xpm(tile_30), xpm(tile_31), xpm(tile_32), xpm(tile_33), xpm(tile_34), xpm(tile_35),
    xpm(tile_36), xpm(tile_37), xpm(tile_38), xpm(tile_39), xpm(tile_40), xpm(tile_41),
    xpm(tile_42), xpm(tile_43), xpm(tile_44), xpm(tile_45), xpm(tile_46), xpm(tile_47),
    xpm(tile_48), xpm(tile_49), xpm(tile_50), xpm(tile_51), xpm(tile_52), xpm(tile_53),
    xpm(tile_54), xpm(tile_55), xpm(tile_56), xpm(tile_57), xpm(tile_58), xpm(tile_59),
    xpm(tile_60), xpm(tile_61), xpm(tile_62), xpm(tile_63),
}};

// Pads the number to match the file names, so tile 7 is reported as "tile_07.xpm: ...". Being
// noreturn, it ends the parse, and the code after each check can rely on what was checked.
[[noreturn]] void malformed(int tile, const std::string& what) {
  throw std::logic_error("tile_" + std::string(tile < 10 ? "0" : "") + std::to_string(tile) +
                         ".xpm: " + what);
}

struct Pictures {
  TilePalette palette{};
  std::array<TilePicture, kTileCount> tiles{};
};

// The pictures are part of the build, so a malformed one is a defect of the build, not of the
// user's data: it is refused loudly (std::logic_error) at first use. Every tile has tile 0's
// 16 opaque colours in the same order, so a pixel's colour index is its palette index.
Pictures parse_pictures() {
  Pictures result;
  for (int tile = 0; tile < kTileCount; ++tile) {
    const XpmFile& file = kXpmFiles[static_cast<std::size_t>(tile)];
    // The reader wants string views, so the C strings are wrapped here. Only the vector is
    // temporary; the characters stay in the included arrays.
    std::vector<std::string_view> lines(file.lines, file.lines + file.count);
    std::optional<XpmPicture> read = read_xpm_lines(lines);
    if (!read)
      malformed(tile, "not an XPM picture of one character a pixel and #RRGGBB colours");
    if (read->width != kTilePixels || read->height != kTilePixels)
      malformed(tile, "expected 16 x 16 pixels");
    // The loop below indexes colours by palette position, so there must be exactly 16. This also
    // keeps the pixel indices within 0 to 15, as the reader refuses a pixel whose character has no
    // colour.
    if (read->colours.size() != static_cast<std::size_t>(kPaletteSize))
      malformed(tile, "expected 16 colours");
    for (std::size_t index = 0; index < result.palette.size(); ++index) {
      const std::optional<Colour>& colour = read->colours[index];
      if (!colour)
        malformed(tile, "a tile has no transparent colour");
      // Relies on the loop starting at tile 0: the palette has to be filled before another tile is
      // compared with it. The order of the colours counts too, since two files with the same
      // colours in another order would give different pixel indices.
      if (tile == 0) {
        result.palette[index] = *colour;
      } else if (*colour != result.palette[index]) {
        malformed(tile, "colour " + std::to_string(index) + " differs from that of tile_00.xpm");
      }
    }
    // The size check above makes this 16 * 16 = 256 values, which fills the tile's array exactly;
    // a larger picture would write past its end.
    std::copy(read->pixels.begin(), read->pixels.end(),
              result.tiles[static_cast<std::size_t>(tile)].begin());
  }
  return result;
}

// A function-local static is parsed once, on the first call, even when several threads arrive
// together. If parsing throws, nothing is stored and the next call tries again. References into it
// stay valid until the program's static objects are destroyed.
const Pictures& pictures() {
  static const Pictures parsed = parse_pictures();
  return parsed;
}

}  // namespace

const TilePalette& tile_palette() {
  return pictures().palette;
}

const TilePicture& tile_picture(TileCode code) {
  // Checked before pictures() is called, so a bad code is reported as std::out_of_range without
  // parsing anything. Codes are unsigned, so no test for negative ones is needed.
  if (code > kMaxTileCode) {
    throw std::out_of_range("tile code " + std::to_string(code) + " is above 63");
  }
  return pictures().tiles[code];
}

}  // namespace level
