/*
 * Draws mazes as images of palette indexes, either one maze at full size or many thumbnails on a
 * numbered sheet. Both entry points check the scale, draw on a blank canvas at scale 1 and enlarge
 * the finished picture last, so coordinates in the drawing helpers are unscaled pixels. The
 * helpers index the pixel buffer directly, so the canvas must be large enough for whatever is
 * drawn on it.
 */
#include "chip_check/picture.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "level_editor/core/tile_pictures.h"

namespace chip_check {

namespace {

// These are palette indexes, not brightness values; the colours come from the palette given when
// the image is encoded.
constexpr std::uint8_t kBlack = 15;
constexpr std::uint8_t kLightGrey = 12;
constexpr std::size_t kTile = level::kTilePixels;
constexpr std::size_t kMazePixels = level::kColumns * kTile;

// Must run before upscale, which converts the scale to an unsigned size: a negative one would
// become a huge width.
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
  if (scale == 1)
    return image;
  auto s = static_cast<std::size_t>(scale);
  IndexedImage big{image.width * s, image.height * s, {}};
  big.pixels.resize(big.width * big.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    // Start of the first output row for source row y. With scale 3 and a source 512 wide, rows are
    // 1536 wide and y = 2 starts at 2 * 3 * 1536 = 9216.
    std::uint8_t* first = big.pixels.data() + y * s * big.width;
    for (std::size_t x = 0; x < image.width; ++x) {
      std::fill_n(first + x * s, s, image.at(x, y));
    }
    // Starts at 1 because row 0 of the group is the one just filled.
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

// Draws the maze with tiles of `tile` pixels (16, or 4 for a thumbnail) at (left, top).
void draw_maze(IndexedImage& image, std::size_t left, std::size_t top, const level::Cells& cells,
               std::size_t tile) {
  // A thumbnail takes one pixel from each step x step block. For tile 4 the step is 16 / 4 = 4 and
  // first is 2, so source columns 2, 6, 10 and 14 are used, near the middle of each block instead
  // of on its edge. The tile size must divide kTile.
  std::size_t step = kTile / tile;
  std::size_t first = step / 2;  // 0 at full size, 2 for a quarter
  // The cells do not include the top wall row, so it is painted here as a bar one tile high.
  for (std::size_t y = 0; y < tile; ++y) {
    std::fill_n(image.pixels.data() + (top + y) * image.width + left, level::kColumns * tile,
                kBlack);
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const level::TilePicture& picture = picture_of(cells[k]);
    std::size_t x0 = left + (k % level::kColumns) * tile;
    // The + 1 skips the bar. With 32 columns, cell 33 is column 1 of the second stored row, so at
    // full size it lands at x 16, y 32.
    std::size_t y0 = top + (k / level::kColumns + 1) * tile;
    for (std::size_t y = 0; y < tile; ++y) {
      std::uint8_t* row = image.pixels.data() + (y0 + y) * image.width + x0;
      const std::uint8_t* source = picture.data() + (first + y * step) * kTile + first;
      for (std::size_t x = 0; x < tile; ++x) {
        row[x] = source[x * step];
      }
    }
  }
}

// Digits 3 pixels wide and 5 high, one bit a pixel, the top row in the high bits.
constexpr std::array<std::uint16_t, 10> kDigits = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'010'010'010,
    0b111'101'111'101'111, 0b111'101'111'001'111,
};

void draw_number(IndexedImage& image, std::size_t left, std::size_t top, std::size_t number) {
  std::string text = std::to_string(number);
  // Each digit advances 4 pixels, 3 for the glyph and 1 for the gap, so 117 is 11 pixels wide.
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint16_t glyph = kDigits[static_cast<std::size_t>(text[i] - '0')];
    for (std::size_t y = 0; y < 5; ++y) {
      for (std::size_t x = 0; x < 3; ++x) {
        // Bit 14 is the top left pixel and bit 0 the bottom right. Clear bits leave the background
        // as it is.
        if (glyph >> (14 - (y * 3 + x)) & 1u) {
          image.pixels[(top + y) * image.width + left + i * 4 + x] = kBlack;
        }
      }
    }
  }
}

}  // namespace

IndexedImage draw_level(const level::Cells& cells, int scale) {
  check_scale(scale);
  IndexedImage image = blank(kMazePixels, kMazePixels, kBlack);
  draw_maze(image, 0, 0, cells, kTile);
  return upscale(std::move(image), scale);
}

IndexedImage draw_contact_sheet(std::span<const level::Cells> mazes, int scale) {
  check_scale(scale);
  // Rounds up to whole rows: 117 mazes at 11 to a row give (117 + 10) / 11 = 11 rows. An empty
  // list still gets one row.
  std::size_t rows = std::max<std::size_t>(1, (mazes.size() + kSheetColumns - 1) / kSheetColumns);
  IndexedImage sheet = blank(kSheetGap + kSheetColumns * kSheetCellWidth,
                             kSheetGap + rows * kSheetCellHeight, kLightGrey);
  for (std::size_t i = 0; i < mazes.size(); ++i) {
    std::size_t left = kSheetGap + (i % kSheetColumns) * kSheetCellWidth;
    std::size_t top = kSheetGap + (i / kSheetColumns) * kSheetCellHeight;
    // Numbers count from 1 in list order, so the position in the span decides the label.
    draw_number(sheet, left, top + 2, i + 1);
    draw_maze(sheet, left, top + kLabelHeight, mazes[i], kThumbTile);
  }
  return upscale(std::move(sheet), scale);
}

}  // namespace chip_check
