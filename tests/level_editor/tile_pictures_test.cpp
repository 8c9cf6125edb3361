/*
 * Checks the tile pictures compiled into the level core against the XPM files in the source tree.
 * The palette is compared with a table written out here; each tile's file is then parsed at run
 * time and must carry that same table, so that pixel indexes from both sides can be compared
 * directly. The other tests need no files: they look at the floor and wall pictures, at duplicates
 * and at codes out of range.
 */
#include "level_editor/core/tile_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "level_editor/core/xpm.h"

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

// An XPM file on disk, read apart from the copy compiled into the level core.
level::XpmPicture picture_file(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<level::XpmPicture> picture = level::read_xpm_text(text);
  if (!picture)
    throw std::runtime_error(path + " is no XPM picture of the suite's form");
  return *picture;
}

TEST(TilePicture, EveryPixelIsThatOfTheEditorsPictureFile) {
  for (int code = 0; code < level::kTileCount; ++code) {
    // File names carry two digits, so code 7 reads tile_07.xpm and code 63 reads tile_63.xpm.
    std::string name = std::string(code < 10 ? "tile_0" : "tile_") + std::to_string(code);
    level::XpmPicture file =
        picture_file(std::string(DUNMARROW_SOURCE_DIR) + "/level_editor/pictures/" + name + ".xpm");
    // Equal pixel indexes mean equal colours only when the colour tables agree, so size and table
    // are asserted before the pixels are compared.
    ASSERT_EQ(file.width, level::kTilePixels) << name;
    ASSERT_EQ(file.height, level::kTilePixels) << name;
    ASSERT_EQ(file.colours.size(), kEditorPalette.size()) << name;
    for (std::size_t i = 0; i < kEditorPalette.size(); ++i)
      ASSERT_EQ(file.colours[i], kEditorPalette[i]) << name << " colour " << i;
    const level::TilePicture& picture = level::tile_picture(static_cast<level::TileCode>(code));
    // The four-iterator form also fails when the lengths differ, without reading past the shorter
    // range.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.pixels.begin(), file.pixels.end()))
        << name;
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
    // insert gives false in second when an equal picture is already in the set, so the code
    // printed is the later of the two.
    EXPECT_TRUE(seen.insert(level::tile_picture(static_cast<level::TileCode>(code))).second)
        << code;
  }
}

TEST(TilePicture, RefusesACodeAbove63) {
  EXPECT_THROW(level::tile_picture(64), std::out_of_range);
  EXPECT_THROW(level::tile_picture(255), std::out_of_range);
}

}  // namespace
