// print_level, run as a user runs it, on a level file of the sample set.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "level_editor/core/tiles.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_set.h"
#include "tools/tile_chars.h"

namespace tools {
namespace {

// Runs the print_level program in a temporary directory and checks its exit code and its output,
// split into lines by this helper. A good level must give exit code 0 and a drawing that matches
// the second entry of sample_levels() cell for cell. A file that is too short must give exit code
// 2 and no output.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(PrintLevel, DrawsEveryCellUnderTheTopWall) {
  test_support::TempDir dir;
  auto run = test_support::run_program(DUNMARROW_PRINT_LEVEL, "", dir.path(),
                                       {std::string(DUNMARROW_SAMPLES) + "/maze002.lvl"});
  ASSERT_EQ(run.exit_code, 0);
  const level::Level level = sample_levels()[1];
  std::vector<std::string> lines = lines_of(run.out);
  // The rows below read up to lines[31], so a shorter output has to end the test here, before the
  // vector is indexed past its end.
  ASSERT_GT(lines.size(), 32u);
  EXPECT_EQ(lines[0].substr(0, 32), std::string(32, tile_char(level::kWall)));
  for (std::size_t r = 0; r < 31; ++r) {
    std::string row;
    for (std::size_t c = 0; c < 32; ++c) {
      // Cells lie row by row without the top wall: r = 2, c = 5 is cell 69, drawn on lines[3].
      row += tile_char(level.cells[r * 32 + c]);
    }
    EXPECT_EQ(lines[r + 1], row) << "row " << r + 1;
  }
  // The legend names the tiles the maze uses, and only those.
  for (int t = 0; t < level::kTileCount; ++t) {
    bool used = std::find(level.cells.begin(), level.cells.end(), t) != level.cells.end();
    std::string entry = std::string("  ") + tile_char(static_cast<level::TileCode>(t)) + " " +
                        std::string(level::kTileNames[static_cast<std::size_t>(t)]);
    // Comparing presence with `used` fails on a missing entry as well as on a surplus one.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), entry) != lines.end(), used) << entry;
  }
  // Floor, which the warnings of CHIP_CHECK never name, by its name.
  const std::string floor = std::string("  ") + tile_char(level::kFloor) + " Floor";
  EXPECT_NE(std::find(lines.begin(), lines.end(), floor), lines.end()) << floor;
}

TEST(PrintLevel, RefusesAFileShorterThanALevel) {
  test_support::TempDir dir;
  std::string name = dir.write("short.lvl", test_support::filled(1002, 0));
  auto run = test_support::run_program(DUNMARROW_PRINT_LEVEL, "", dir.path(), {name});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tools
