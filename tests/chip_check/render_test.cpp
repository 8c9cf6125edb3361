/*
 * Draws mazes and contact sheets, reads the PNG files back through a separate reader and compares
 * their pixels with the tile pictures. Some tests call the drawing functions directly; the others
 * run the render command on files in a temporary folder and check its exit code, messages and
 * output files. shows_tile is the comparison shared by pictures and thumbnails. The pair tests
 * keep the levels they stored, so a drawn cell can be checked against its source, and a test that
 * changes the pair must write the chip files again before it runs the command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "level_editor/core/tile_pictures.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_picture.h"
#include "rom_png/png.h"
#include "tests/chip_check/fixtures.h"
#include "tests/chip_check/png_reader.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::cell_offset;
using chip_check_test::Png;
using chip_check_test::read_png;
using chip_check_test::run;

// Whether the 16 x 16 square of the picture at tile (column, maze row) shows the tile, each
// pixel an s x s square.
::testing::AssertionResult shows_tile(const Png& png, std::size_t left, std::size_t top,
                                      std::uint8_t code, std::size_t s = 1, std::size_t step = 1) {
  // s enlarges and step thins out. A full picture uses step 1, which makes first 0; a thumbnail
  // uses step 4, so a tile is 4 pixels wide and shows the picture's columns and rows 2, 6, 10 and
  // 14.
  const level::TilePicture& picture = level::tile_picture(code);
  std::size_t size = 16 / step;
  std::size_t first = step / 2;
  for (std::size_t y = 0; y < size * s; ++y) {
    for (std::size_t x = 0; x < size * s; ++x) {
      // Integer division comes first, so s neighbouring pixels share one source pixel: at scale 3,
      // x = 7 reads column 2. At step 4 and scale 1, x = 3 reads column 2 + 3 * 4 = 14.
      std::uint8_t want = picture[(first + y / s * step) * 16 + first + x / s * step];
      if (png.at(left + x, top + y) != want) {
        return ::testing::AssertionFailure()
               << "tile " << int{code} << " at (" << left << ", " << top << "): pixel (" << x
               << ", " << y << ") is " << int{png.at(left + x, top + y)} << ", not " << int{want};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Puts known codes at the edges of a clean level. Rows count from 1 here because row 0 of the
// picture is the wall bar, which the file does not store: 31 rows of 32 cells are the 992 cells
// after the header.
Bytes level_with_tiles() {
  Bytes bytes = chip_check_test::clean_level();
  bytes[cell_offset(1, 0)] = level::kWall;
  bytes[cell_offset(1, 31)] = 13;
  bytes[cell_offset(5, 7)] = 60;
  bytes[cell_offset(31, 31)] = 63;
  bytes[cell_offset(31, 0)] = 200;  // no tile: the editor shows floor
  return bytes;
}

// A cell's place in the picture and the tile expected there, which is not always the stored code:
// the cell holding 200 is expected as floor.
struct Sample {
  int row;
  int column;
  std::uint8_t shows;
};

// The start tile, the exit tile and the 0 at row 16, column 16 come from clean_level; the other
// places are those set by level_with_tiles.
const Sample kSamples[] = {
    {1, 0, level::kWall},
    {1, 31, 13},
    {2, 2, level::kStartTile},
    {5, 7, 60},
    {31, 31, 63},
    {31, 0, level::kFloor},
    {30, 29, level::kExitTile},
    {16, 16, 0},
};

TEST(RenderLevel, DrawsEachCellWithItsTilePictureUnderABlackWallBar) {
  // Scale 1 checks the plain picture. Scale 3 also shows that each pixel grows into a full square,
  // since shows_tile looks at all 48 x 48 pixels of a tile.
  for (int scale : {1, 3}) {
    auto s = static_cast<std::size_t>(scale);
    Bytes bytes = level_with_tiles();
    level::Level level = level::parse_level(std::span(bytes).first<level::kFileSize>());
    Png png = read_png(png::encode_png(rom::draw_level(level.cells, scale), level::tile_palette()));
    // Both sides are 32 tiles of 16 pixels, the height being the wall bar and 31 stored rows. At
    // scale 3 that makes 1536.
    ASSERT_EQ(png.width, 512 * s);
    ASSERT_EQ(png.height, 512 * s);
    EXPECT_EQ(png.bit_depth, 4);
    // The size is asserted before the loop indexes the palette, so a short palette ends the test
    // instead of being read past its end.
    ASSERT_EQ(png.palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_EQ(png.palette[i], level::tile_palette()[i]);
    for (std::size_t y = 0; y < 16 * s; ++y) {
      for (std::size_t x = 0; x < png.width; ++x) {
        ASSERT_EQ(png.at(x, y), 15) << "wall bar pixel (" << x << ", " << y << ")";
      }
    }
    // Row 1 starts at pixel 16 * s, just under the bar, so a sample's row can be multiplied
    // without adding an offset.
    for (const Sample& sample : kSamples) {
      EXPECT_TRUE(shows_tile(png, 16 * s * static_cast<std::size_t>(sample.column),
                             16 * s * static_cast<std::size_t>(sample.row), sample.shows, s))
          << "scale " << scale << ", row " << sample.row << ", column " << sample.column;
    }
  }
}

// Both ends are tried one step outside the range, and the refusal must come as an exception before
// any picture is returned.
TEST(RenderLevel, RefusesAScaleOutsideOneToEight) {
  level::Cells cells{};
  EXPECT_THROW(rom::draw_level(cells, 0), std::invalid_argument);
  EXPECT_THROW(rom::draw_level(cells, rom::kMaxScale + 1), std::invalid_argument);
}

TEST(RenderCommand, WritesThePictureOfALevelFile) {
  test_support::TempDir dir;
  Bytes bytes = level_with_tiles();
  // The file now has 1004 bytes, and the command must draw the first 1003 instead of refusing it.
  bytes.push_back(0x3F);  // bytes after the level are not part of it
  std::string level_file = dir.write("maze.lvl", bytes);
  auto outcome = run({"render", level_file, dir.file("maze.png"), "--scale", "2"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  Png png = read_png(test_support::read_file(dir.file("maze.png")));
  EXPECT_EQ(png.width, 1024u);
  EXPECT_EQ(png.height, 1024u);
  // At scale 2 a tile is 32 pixels wide, so the cell at row 5, column 7 starts at pixel (224,
  // 160).
  EXPECT_TRUE(shows_tile(png, 32 * 7, 32 * 5, 60, 2));
}

// One command line after the word render, with the exit code expected of it. The name also becomes
// part of the test's name, so it may hold only letters, digits and underscores and must be unique.
struct RenderRefusal {
  std::string name;
  std::vector<std::string> args;  // "@x" is the file x in the test's folder
  int code;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const RenderRefusal& c, std::ostream* os) {
  *os << c.name;
}

class RenderRefused : public ::testing::TestWithParam<RenderRefusal> {};

// The short level lacks one byte of 1003 and 10B.bin one of 16384, so the size checks are tried
// right at their limit. The entries are listed after all these files exist, and any change means
// that a refused command wrote something.
TEST_P(RenderRefused, WritesNothing) {
  test_support::TempDir dir;
  dir.write("short.lvl", Bytes(1002, 0));
  dir.write("good.lvl", chip_check_test::clean_level());
  dir.write("10A.bin", Bytes(16384, 0xFF));
  dir.write("10B.bin", Bytes(16383, 0xFF));
  dir.write("a_file", {});
  auto before = dir.entries();
  std::vector<std::string> args{"render"};
  for (const std::string& arg : GetParam().args) {
    // Only a leading mark is replaced, so options such as --scale=x2 reach the command as they
    // stand.
    args.push_back(arg.starts_with("@") ? dir.file(arg.substr(1)) : arg);
  }
  auto outcome = run(args);
  EXPECT_EQ(outcome.code, GetParam().code) << outcome.err;
  EXPECT_NE(outcome.err, "");
  EXPECT_EQ(dir.entries(), before);
}

// The codes follow what is wrong: 2 for the command line, 3 for an input that is missing or of the
// wrong size, 4 for an output that cannot be written. The case with a file in place of the folder
// names 10A.bin twice, so that both inputs have the right size and only the output can be at
// fault.
INSTANTIATE_TEST_SUITE_P(
    Render, RenderRefused,
    ::testing::Values(RenderRefusal{"short_level", {"@short.lvl", "@out.png"}, 3},
                      RenderRefusal{"missing_level", {"@none.lvl", "@out.png"}, 3},
                      RenderRefusal{"output_is_the_input", {"@good.lvl", "@good.lvl"}, 2},
                      RenderRefusal{"scale_zero", {"@good.lvl", "@out.png", "--scale", "0"}, 2},
                      RenderRefusal{
                          "scale_not_a_number", {"@good.lvl", "@out.png", "--scale=x2"}, 2},
                      RenderRefusal{"scale_missing", {"@good.lvl", "@out.png", "--scale"}, 2},
                      RenderRefusal{"pair_of_wrong_size", {"@10A.bin", "@10B.bin", "@out"}, 3},
                      RenderRefusal{"folder_is_a_file", {"@10A.bin", "@10A.bin", "@a_file"}, 4},
                      RenderRefusal{"missing_folder_above", {"@good.lvl", "@no/such/out.png"}, 4},
                      RenderRefusal{"four_operands", {"@good.lvl", "@a", "@b", "@c"}, 2}),
    [](const auto& test) { return test.param.name; });

// A 10A/10B pair with three stored mazes, one in each of three banks, each as 992 literal
// cells; every other entry reads the erased bytes at 0xFFF of its bank.
class RenderPair : public ::testing::Test {
 protected:
  // Builds the records, keeps each level for later comparison, and writes the pair to disk. The
  // last record starts at 0xA00 of its bank; 11 header bytes and 992 cells end at 0xDEB, short of
  // the byte at 0xFFF that the other entries need to find erased.
  RenderPair() {
    std::vector<chip_check_test::Record> records;
    for (auto [maze, entry, seed] :
         {std::tuple{1, 0x00000200u, 1u}, {18, 0x00000600u, 2u}, {117, 0x00040A00u, 3u}}) {
      Bytes level = chip_check_test::patterned_level(seed, 5);
      records.push_back({maze, entry, Bytes(level.begin(), level.begin() + 11),
                         Bytes(level.begin() + 11, level.end())});
      levels_[maze] = level;
    }
    pair_ = chip_check_test::program_pair(records);
    names_ = chip_check_test::write_pair(dir_, pair_, "10A.bin", "10B.bin");
  }

  // Works for mazes 1, 18 and 117 only; at() throws for a maze whose level was not stored.
  std::uint8_t cell(int maze, int row, int column) const {
    return levels_.at(maze)[cell_offset(row, column)];
  }

  test_support::TempDir dir_;
  std::map<int, Bytes> levels_;
  rom::RomPair pair_{rom::kProgramChipSize};
  // The path of 10A, then that of 10B, in the order the command takes them.
  std::vector<std::string> names_;
};

TEST_F(RenderPair, WritesEveryMazeAndAContactSheet) {
  auto outcome = run({"render", names_[0], names_[1], dir_.file("out")});
  ASSERT_EQ(outcome.code, 0) << outcome.err;

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("out"))) {
    files.push_back(entry.path().filename().string());
  }
  // One picture for each of the 117 mazes and the contact sheet.
  ASSERT_EQ(files.size(), 118u);
  // A directory iterator gives its entries in no set order, so they are sorted before the first
  // and last are looked at. The zeros in maze_001 make the order of names the order of numbers.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files.front(), "contact_sheet.png");
  EXPECT_EQ(files[1], "maze_001.png");
  EXPECT_EQ(files.back(), "maze_117.png");

  for (int maze : {1, 18, 117}) {
    char name[32];
    std::snprintf(name, sizeof name, "out/maze_%03d.png", maze);
    Png png = read_png(test_support::read_file(dir_.file(name)));
    ASSERT_EQ(png.width, 512u);
    for (auto [row, column] : {std::pair{1, 0}, {1, 31}, {16, 9}, {31, 31}}) {
      EXPECT_TRUE(shows_tile(png, 16 * static_cast<std::size_t>(column),
                             16 * static_cast<std::size_t>(row), cell(maze, row, column)))
          << name << " row " << row << ", column " << column;
    }
  }

  // A garbled maze is drawn all the same, as CHIP_DIG would extract it.
  auto second = rom::decode_maze(pair_, 2);
  // Makes sure that maze 2 really is garbled; if it decoded cleanly, the check after it would say
  // nothing about damaged mazes.
  ASSERT_FALSE(second->result.clean());
  Png png = read_png(test_support::read_file(dir_.file("out/maze_002.png")));
  // The cells start at row 1, so index 3 * 32 + 3 is row 4, column 3, which is drawn at pixel (48,
  // 64).
  EXPECT_TRUE(shows_tile(png, 16 * 3, 16 * 4, second->level.cells[3 * 32 + 3]));

  Png sheet = read_png(test_support::read_file(dir_.file("out/contact_sheet.png")));
  using namespace chip_check;
  EXPECT_EQ(sheet.width, rom::kSheetGap + rom::kSheetColumns * rom::kSheetCellWidth);
  // The sheet has 11 columns, so 117 mazes need 11 rows, the last one only partly filled: index
  // 116 is 10 * 11 + 6.
  EXPECT_EQ(sheet.height, rom::kSheetGap + 11 * rom::kSheetCellHeight);
  // Maze 18 (index 17) sits in column 6 of the second row, maze 117 (index 116) in column 6
  // of the eleventh.
  for (auto [maze, sheet_column, sheet_row] : {std::tuple{1, 0, 0}, {18, 6, 1}, {117, 6, 10}}) {
    std::size_t left =
        rom::kSheetGap + static_cast<std::size_t>(sheet_column) * rom::kSheetCellWidth;
    // The label with the maze's number lies above its thumbnail, so its height is added to reach
    // the first row of the picture.
    std::size_t top = rom::kSheetGap + rom::kLabelHeight +
                      static_cast<std::size_t>(sheet_row) * rom::kSheetCellHeight;
    for (std::size_t x = 0; x < rom::kThumbSize; ++x) {
      ASSERT_EQ(sheet.at(left + x, top), 15) << "maze " << maze << ": top wall";
    }
    for (auto [row, column] : {std::pair{1, 0}, {20, 13}, {31, 31}}) {
      EXPECT_TRUE(shows_tile(sheet, left + 4 * static_cast<std::size_t>(column),
                             top + 4 * static_cast<std::size_t>(row), cell(maze, row, column), 1,
                             4))
          << "maze " << maze << " row " << row << ", column " << column;
    }
  }
}

// The numbers over the thumbnails: at least 7 pixels high, inside their label, and no two
// alike, so each can be read.
TEST(ContactSheet, NumbersAreSevenPixelsHighAndTellTheMazesApart) {
  using namespace chip_check;
  std::vector<level::Cells> mazes(117);
  rom::IndexedImage sheet = rom::draw_contact_sheet(mazes, 1);
  using Label = std::array<std::uint8_t, rom::kLabelHeight * rom::kThumbSize>;
  std::set<Label> labels;
  for (std::size_t i = 0; i < mazes.size(); ++i) {
    std::size_t left = rom::kSheetGap + (i % rom::kSheetColumns) * rom::kSheetCellWidth;
    std::size_t top = rom::kSheetGap + (i / rom::kSheetColumns) * rom::kSheetCellHeight;
    Label label;
    // first_row starts below the last row of the label. If no pixel is inked it stays there and
    // the first assertion stops the test, before last_row - first_row could wrap round as an
    // unsigned number.
    std::size_t first_row = rom::kLabelHeight, last_row = 0;
    for (std::size_t y = 0; y < rom::kLabelHeight; ++y) {
      for (std::size_t x = 0; x < rom::kThumbSize; ++x) {
        std::uint8_t pixel = sheet.at(left + x, top + y);
        label[y * rom::kThumbSize + x] = pixel;
        if (pixel == 15) {
          first_row = std::min(first_row, y);
          last_row = std::max(last_row, y);
        }
      }
    }
    ASSERT_LT(first_row, rom::kLabelHeight) << "maze " << i + 1 << " has no number";
    EXPECT_GE(last_row - first_row + 1, 7u) << "maze " << i + 1;
    // At least one blank row must remain above and below the digits, or a number could run into
    // the thumbnail or the edge of its label.
    EXPECT_GT(first_row, 0u) << "maze " << i + 1;
    EXPECT_LT(last_row, rom::kLabelHeight - 1) << "maze " << i + 1;
    labels.insert(label);
  }
  // A set keeps equal labels once, so it reaches 117 only if every number is drawn differently.
  EXPECT_EQ(labels.size(), mazes.size());
}

TEST(ContactSheet, RefusesACaptionItsFontCannotDraw) {
  // The lower-case letters are what the font lacks. Drawing must throw rather than leave them out
  // of the caption.
  rom::SheetMaze lower{nullptr, "slot 3"};
  EXPECT_THROW(rom::draw_contact_sheet(std::span(&lower, 1), 1), std::invalid_argument);
}

// Maze 2's entry names slot 1 of 5A/5B, maze 3's an offset past the slots. Without 5A/5B they
// have no picture, and the sheet shows a framed caption in their place; with them, maze 2's
// picture is the slot's level.
TEST_F(RenderPair, FollowsEntriesInto5A5B) {
  // Counted from 0x68000, this entry points at 0x400, which is slot 1, and the next one at 0x7C10,
  // the offset that the command prints below because it has no slot number to give.
  pair_.set_long_word(rom::directory_entry_offset(2), 0x00068400);
  pair_.set_long_word(rom::directory_entry_offset(3), 0x0006FC10);  // past the slots
  // The constructor wrote the chip files before the two entries were changed, so they must be
  // written again or the command would read the old pair.
  names_ = chip_check_test::write_pair(dir_, pair_, "10A.bin", "10B.bin");
  Bytes slot_level = chip_check_test::patterned_level(9, 13);
  // The levels fill the slots in order, which puts slot_level in slot 1. Slot 0 gets a different
  // pattern, so drawing the wrong slot would be noticed.
  auto chips = chip_check_test::maze_chips({chip_check_test::patterned_level(8), slot_level});

  auto alone = run({"render", names_[0], names_[1], dir_.file("alone")});
  ASSERT_EQ(alone.code, 0) << alone.err;
  // The output is compared in full: two mazes are named as not drawn, which leaves 115 of the 117.
  EXPECT_EQ(alone.out, "maze 2: in 5A/5B slot 1, not drawn\nmaze 3: in 5A/5B 0x7c10, not drawn\n" +
                           dir_.file("alone") + ": 115 mazes and contact_sheet.png\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("alone/maze_002.png")));
  EXPECT_TRUE(std::filesystem::exists(dir_.file("alone/maze_004.png")));
  Png sheet = read_png(test_support::read_file(dir_.file("alone/contact_sheet.png")));
  using namespace chip_check;
  const std::size_t left = rom::kSheetGap + rom::kSheetCellWidth;  // column 1 of row 0
  const std::size_t top = rom::kSheetGap + rom::kLabelHeight;
  std::size_t ink = 0;
  for (std::size_t i = 0; i < rom::kThumbSize; ++i) {
    ASSERT_EQ(sheet.at(left + i, top), 15) << i;  // the frame
    ASSERT_EQ(sheet.at(left, top + i), 15) << i;
  }
  // Starting 2 pixels in keeps the frame out of the count, so that ink measures the caption alone.
  for (std::size_t y = 2; y < rom::kThumbSize - 2; ++y) {
    for (std::size_t x = 2; x < rom::kThumbSize - 2; ++x)
      ink += sheet.at(left + x, top + y) == 15;
  }
  EXPECT_GT(ink, 50u);    // the caption's letters
  EXPECT_LT(ink, 1000u);  // and not a picture of bytes

  auto four = run({"render", names_[0], names_[1], dir_.write("5A", chips.a),
                   dir_.write("5B", chips.b), dir_.file("four")});
  ASSERT_EQ(four.code, 0) << four.err;
  // With all four images there is no line about a maze left out: maze 3 is drawn too, from
  // whatever bytes its offset past the slots gives.
  EXPECT_EQ(four.out, dir_.file("four") + ": 117 mazes and contact_sheet.png\n");
  Png png = read_png(test_support::read_file(dir_.file("four/maze_002.png")));
  for (auto [row, column] : {std::pair{1, 0}, {16, 9}, {31, 31}}) {
    EXPECT_TRUE(shows_tile(png, 16 * static_cast<std::size_t>(column),
                           16 * static_cast<std::size_t>(row),
                           slot_level[cell_offset(row, column)]))
        << "row " << row << ", column " << column;
  }
}

}  // namespace
