#include "level_editor/core/tile_pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The colour table of the editor's tile pictures, in index order.
const level::TilePalette kEditorPalette = {{
    {255, 255, 255},
    {252, 243, 5},
    {255, 100, 2},
    {221, 8, 6},
    {242, 8, 132},
    {70, 0, 165},
    {0, 0, 212},
    {2, 171, 234},
    {31, 183, 20},
    {0, 100, 17},
    {86, 44, 5},
    {144, 113, 58},
    {192, 192, 192},
    {128, 128, 128},
    {64, 64, 64},
    {0, 0, 0},
}};

TEST(TilePalette, IsTheEditorsColourTable) {
  EXPECT_EQ(level::tile_palette(), kEditorPalette);
}

// The quoted strings of an XPM file on disk, read here apart from the compiled-in copy.
std::vector<std::string> quoted_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    auto open = line.find('"');
    auto close = line.rfind('"');
    if (open != std::string::npos && close > open) {
      lines.push_back(line.substr(open + 1, close - open - 1));
    }
  }
  return lines;
}

TEST(TilePicture, EveryPixelIsThatOfTheEditorsPictureFile) {
  for (int code = 0; code < level::kTileCount; ++code) {
    std::string name = std::string(code < 10 ? "tile_0" : "tile_") + std::to_string(code);
    auto lines =
        quoted_lines(std::string(DUNMARROW_SOURCE_DIR) + "/level_editor/pictures/" + name + ".xpm");
    ASSERT_EQ(lines.size(), 33u) << name;
    const level::TilePicture& picture = level::tile_picture(static_cast<level::TileCode>(code));
    for (int y = 0; y < level::kTilePixels; ++y) {
      const std::string& row = lines[static_cast<std::size_t>(17 + y)];
      for (int x = 0; x < level::kTilePixels; ++x) {
        int expected = std::stoi(std::string(1, row[static_cast<std::size_t>(x)]), nullptr, 16);
        ASSERT_EQ(picture[static_cast<std::size_t>(y * 16 + x)], expected)
            << name << " pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(TilePicture, FloorIsPlainWhiteAndWallSolidBlack) {
  for (std::uint8_t pixel : level::tile_picture(level::kFloor))
    EXPECT_EQ(pixel, 0);
  for (std::uint8_t pixel : level::tile_picture(level::kWall))
    EXPECT_EQ(pixel, 15);
}

TEST(TilePicture, NoTwoTilesLookAlike) {
  // Codes 13 and 14 share the name "Door": only their pictures tell them apart.
  std::set<level::TilePicture> seen;
  for (int code = 0; code < level::kTileCount; ++code) {
    EXPECT_TRUE(seen.insert(level::tile_picture(static_cast<level::TileCode>(code))).second)
        << code;
  }
}

TEST(TilePicture, RefusesACodeAbove63) {
  EXPECT_THROW(level::tile_picture(64), std::out_of_range);
  EXPECT_THROW(level::tile_picture(255), std::out_of_range);
}

}  // namespace
