/*
 * Draws mazes and text straight into a palette-index image and enlarges the finished image as the
 * last step, so all positions before that are in unscaled pixels. Single mazes and sheet
 * thumbnails share one drawing routine, which samples the 16 x 16 tile pictures down to the wanted
 * cell size. The sheet adds a number per maze and, for an entry without cells, a framed caption in
 * a small built-in font. The drawing helpers write without bounds checks, so their callers must
 * size the image first. Bad arguments throw, and the partly drawn image is then discarded.
 */
#include "rom_common/maze_picture.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "level_editor/core/grid.h"
#include "level_editor/core/tile_pictures.h"

namespace rom {

namespace {

constexpr std::uint8_t kBlack = 15;
constexpr std::uint8_t kLightGrey = 12;
constexpr std::size_t kTile = level::kTilePixels;

// Both scaled drawings call this before they allocate or draw; upscale relies on it, since it
// converts the scale to an unsigned type.
void check_scale(int scale) {
  if (scale < 1 || scale > kMaxScale) {
    throw std::invalid_argument("scale " + std::to_string(scale) + " is not 1 to " +
                                std::to_string(kMaxScale));
  }
}

IndexedImage blank(std::size_t width, std::size_t height, std::uint8_t index) {
  return {width, height, std::vector<std::uint8_t>(width * height, index)};
}

// Each pixel becomes a square of scale x scale; row by row, one scaled row copied scale times.
IndexedImage upscale(IndexedImage image, int scale) {
  // At scale 1 the image is handed back as it came, with no second buffer.
  if (scale == 1)
    return image;
  auto s = static_cast<std::size_t>(scale);
  IndexedImage big{image.width * s, image.height * s, {}};
  big.pixels.resize(big.width * big.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    std::uint8_t* first = big.pixels.data() + y * s * big.width;
    for (std::size_t x = 0; x < image.width; ++x) {
      std::fill_n(first + x * s, s, image.at(x, y));
    }
    // Starts at 1 because the row at first is already filled; whole rows are then copied from it
    // instead of being computed again.
    for (std::size_t copy = 1; copy < s; ++copy) {
      std::copy_n(first, big.width, first + copy * big.width);
    }
  }
  return big;
}

// The cell's picture as the editor shows it: a byte above 63 loads as floor there.
const level::TilePicture& picture_of(std::uint8_t cell) {
  return level::tile_picture(level::editor_cell(cell));
}

// Draws the maze with cells of `tile` pixels square (1 to 16) at (left, top): row 0 as the
// black wall bar, then pixel (x, y) of a cell is pixel ((2x + 1) * 16 / 2tile, likewise y) of
// its tile picture, the one nearest the middle of the part of the picture it stands for.
void draw_maze_at(IndexedImage& image, std::size_t left, std::size_t top, const level::Cells& cells,
                  std::size_t tile) {
  std::array<std::size_t, kTile> source{};
  // Columns and rows share this table because cells and pictures are square. For tile = 3 it holds
  // 2, 8 and 13; for tile = 16 the division drops the half, so source[x] is x itself. Entries past
  // tile stay unused.
  for (std::size_t x = 0; x < tile; ++x)
    source[x] = (2 * x + 1) * kTile / (2 * tile);
  for (std::size_t y = 0; y < tile; ++y) {
    std::fill_n(image.pixels.data() + (top + y) * image.width + left, level::kColumns * tile,
                kBlack);
  }
  // The cells start below the wall bar, so their row is shifted by kWallRows. Cell 33, for
  // example, is in column 1 of the level's second row.
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const level::TilePicture& picture = picture_of(cells[k]);
    std::size_t x0 = left + (k % level::kColumns) * tile;
    std::size_t y0 = top + (k / level::kColumns + level::kWallRows) * tile;
    for (std::size_t y = 0; y < tile; ++y) {
      std::uint8_t* row = image.pixels.data() + (y0 + y) * image.width + x0;
      const std::uint8_t* line = picture.data() + source[y] * kTile;
      for (std::size_t x = 0; x < tile; ++x) {
        row[x] = line[source[x]];
      }
    }
  }
}

// The sheet's font: 5 x 7 pixels a character, '#' for ink, the top row first.
struct Glyph {
  char character;
  std::array<std::string_view, kTextHeight> rows;
};

constexpr std::size_t kGlyphWidth = 5;
// One blank column separates neighbouring characters.
constexpr std::size_t kAdvance = kGlyphWidth + 1;

// The array size must match the list: a larger number would add entries whose rows are empty
// views, which draw_text must not index.
constexpr std::array<Glyph, 25> kFont = {{
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
}};

// Gives a reference into the constant table, so it stays valid. Lower-case letters are refused
// like any other character not listed.
const Glyph& glyph_of(char c) {
  for (const Glyph& glyph : kFont) {
    if (glyph.character == c)
      return glyph;
  }
  throw std::invalid_argument(std::string("the contact sheet's font has no '") + c + "'");
}

// The blank column after the last character is not counted: three characters take 3 * 6 - 1 = 17
// pixels. Empty text is handled apart because 0 - 1 would wrap round to a huge unsigned width.
std::size_t text_width(std::string_view text) {
  return text.empty() ? 0 : text.size() * kAdvance - 1;
}

// Writes ink only, leaving the background as it was. The caller must make sure the text fits,
// since a pixel past the right edge would land in the next row.
void draw_text(IndexedImage& image, std::size_t left, std::size_t top, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = glyph_of(text[i]);
    for (std::size_t y = 0; y < kTextHeight; ++y) {
      for (std::size_t x = 0; x < kGlyphWidth; ++x) {
        if (glyph.rows[y][x] == '#')
          image.pixels[(top + y) * image.width + left + i * kAdvance + x] = kBlack;
      }
    }
  }
}

// The caption's lines centred in the thumbnail's square, inside a black frame.
void draw_caption(IndexedImage& image, std::size_t left, std::size_t top,
                  std::string_view caption) {
  // The lines are views into the caption. An empty caption gives one empty line, and a trailing
  // '\n' adds another, which counts towards the height.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = caption.find('\n', start);
    lines.push_back(caption.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  constexpr std::size_t kLineHeight = kTextHeight + 4;
  // Eleven lines need 121 of the 124 pixels allowed; twelve need 132 and are refused. This check
  // also keeps the unsigned subtraction for y below from wrapping.
  if (lines.size() * kLineHeight > kThumbSize - 4)
    throw std::invalid_argument("a caption of " + std::to_string(lines.size()) + " lines");
  for (std::size_t i = 0; i < kThumbSize; ++i) {
    image.pixels[top * image.width + left + i] = kBlack;
    image.pixels[(top + kThumbSize - 1) * image.width + left + i] = kBlack;
    image.pixels[(top + i) * image.width + left] = kBlack;
    image.pixels[(top + i) * image.width + left + kThumbSize - 1] = kBlack;
  }
  // The 4 added back is the gap after the last line, which is not part of the text block. Two
  // lines start at (128 - 22 + 4) / 2 = 55 pixels below top.
  std::size_t y = top + (kThumbSize - lines.size() * kLineHeight + 4) / 2;
  for (std::string_view line : lines) {
    // Twenty characters are 119 pixels wide and fit; twenty-one are 125 and do not. The test must
    // come before the centring, whose subtraction is unsigned.
    if (text_width(line) > kThumbSize - 4)
      throw std::invalid_argument("the caption line '" + std::string(line) + "' is too wide");
    draw_text(image, left + (kThumbSize - text_width(line)) / 2, y, line);
    y += kLineHeight;
  }
}

}  // namespace

IndexedImage draw_level(const level::Cells& cells, int scale) {
  check_scale(scale);
  return upscale(draw_maze(cells, static_cast<int>(kTile)), scale);
}

IndexedImage draw_maze(const level::Cells& cells, int cell_pixels) {
  if (cell_pixels < 1 || cell_pixels > static_cast<int>(kTile)) {
    throw std::invalid_argument("a maze cell of " + std::to_string(cell_pixels) +
                                " pixels is not 1 to 16");
  }
  const auto tile = static_cast<std::size_t>(cell_pixels);
  // The height is also kColumns cells, as the wall bar and the level's rows together make a
  // square.
  IndexedImage image = blank(level::kColumns * tile, level::kColumns * tile, kBlack);
  draw_maze_at(image, 0, 0, cells, tile);
  return image;
}

IndexedImage draw_contact_sheet(std::span<const SheetMaze> mazes, int scale) {
  check_scale(scale);
  // Rounds up, so 12 mazes take two rows. No mazes still give one empty row.
  std::size_t rows = std::max<std::size_t>(1, (mazes.size() + kSheetColumns - 1) / kSheetColumns);
  // Each sheet cell includes the gap to its right and below, so one more gap at the left and top
  // completes the margin.
  IndexedImage sheet = blank(kSheetGap + kSheetColumns * kSheetCellWidth,
                             kSheetGap + rows * kSheetCellHeight, kLightGrey);
  for (std::size_t i = 0; i < mazes.size(); ++i) {
    std::size_t left = kSheetGap + (i % kSheetColumns) * kSheetCellWidth;
    std::size_t top = kSheetGap + (i / kSheetColumns) * kSheetCellHeight;
    draw_text(sheet, left, top + 2, std::to_string(i + 1));
    // Cells take precedence: a caption given along with them is ignored.
    if (mazes[i].cells)
      draw_maze_at(sheet, left, top + kLabelHeight, *mazes[i].cells, kThumbTile);
    else
      draw_caption(sheet, left, top + kLabelHeight, mazes[i].caption);
  }
  return upscale(std::move(sheet), scale);
}

// The entries point at the caller's mazes instead of copying them, which holds because they are
// used only during this call.
IndexedImage draw_contact_sheet(std::span<const level::Cells> mazes, int scale) {
  std::vector<SheetMaze> sheet;
  for (const level::Cells& cells : mazes)
    sheet.push_back({&cells, {}});
  return draw_contact_sheet(sheet, scale);
}

}  // namespace rom
