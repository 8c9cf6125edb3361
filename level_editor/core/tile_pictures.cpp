#include "level_editor/core/tile_pictures.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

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

struct XpmFile {
  const char* const* lines;
  std::size_t count;
};

template <std::size_t N>
constexpr XpmFile xpm(const char* (&lines)[N]) {
  return {lines, N};
}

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

// Every picture has the same header: 16 x 16 pixels, 16 colours, one character a pixel, then
// the colour lines in palette order, then the rows.
constexpr std::string_view kXpmHeader = "16 16 16 1";
constexpr std::size_t kColourLine = 1;
constexpr std::size_t kFirstRow = kColourLine + kPaletteSize;
constexpr std::size_t kXpmLines = kFirstRow + kTilePixels;

[[noreturn]] void malformed(int tile, std::size_t line, const std::string& what) {
  throw std::logic_error("tile_" + std::string(tile < 10 ? "0" : "") + std::to_string(tile) +
                         ".xpm, line " + std::to_string(line) + ": " + what);
}

// A pixel's character is its palette index as a lower-case hex digit; -1 for any other.
int index_of(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// A digit of #RRGGBB, either case.
int hex_value(char c) {
  return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : index_of(c);
}

// "<index as a hex digit> c #RRGGBB"
Colour parse_colour_line(int tile, std::size_t line, std::string_view text, int index) {
  if (text.size() != 11 || index_of(text[0]) != index || text.substr(1, 4) != " c #") {
    malformed(tile, line, "expected the colour line of index " + std::to_string(index));
  }
  std::uint8_t channel[3];
  for (int i = 0; i < 3; ++i) {
    int high = hex_value(text[5 + 2 * i]);
    int low = hex_value(text[6 + 2 * i]);
    if (high < 0 || low < 0)
      malformed(tile, line, "expected a colour #RRGGBB");
    channel[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return {channel[0], channel[1], channel[2]};
}

struct Pictures {
  TilePalette palette{};
  std::array<TilePicture, kTileCount> tiles{};
};

// The pictures are part of the build, so a malformed one is a defect of the build, not of the
// user's data: it is refused loudly (std::logic_error) at first use.
Pictures parse_pictures() {
  Pictures result;
  for (int tile = 0; tile < kTileCount; ++tile) {
    const XpmFile& file = kXpmFiles[static_cast<std::size_t>(tile)];
    if (file.count != kXpmLines)
      malformed(tile, file.count, "expected 33 lines");
    if (file.lines[0] != kXpmHeader)
      malformed(tile, 0, "expected the header \"16 16 16 1\"");
    for (int index = 0; index < kPaletteSize; ++index) {
      std::size_t line = kColourLine + static_cast<std::size_t>(index);
      Colour colour = parse_colour_line(tile, line, file.lines[line], index);
      if (tile == 0) {
        result.palette[static_cast<std::size_t>(index)] = colour;
      } else if (colour != result.palette[static_cast<std::size_t>(index)]) {
        malformed(tile, line, "its colour differs from that of tile_00.xpm");
      }
    }
    TilePicture& picture = result.tiles[static_cast<std::size_t>(tile)];
    for (std::size_t y = 0; y < kTilePixels; ++y) {
      std::string_view row = file.lines[kFirstRow + y];
      if (row.size() != kTilePixels)
        malformed(tile, kFirstRow + y, "expected 16 pixels");
      for (std::size_t x = 0; x < kTilePixels; ++x) {
        int index = index_of(row[x]);
        if (index < 0)
          malformed(tile, kFirstRow + y, "expected a hex digit for each pixel");
        picture[y * kTilePixels + x] = static_cast<std::uint8_t>(index);
      }
    }
  }
  return result;
}

const Pictures& pictures() {
  static const Pictures parsed = parse_pictures();
  return parsed;
}

}  // namespace

const TilePalette& tile_palette() {
  return pictures().palette;
}

const TilePicture& tile_picture(TileCode code) {
  if (code > kMaxTileCode) {
    throw std::out_of_range("tile code " + std::to_string(code) + " is above 63");
  }
  return pictures().tiles[code];
}

}  // namespace level
