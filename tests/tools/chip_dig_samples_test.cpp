// CHIP_DIG, run as a user runs it, takes mazes out of the sample set.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rom_common/maze_directory.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"
#include "rom_files/image_files.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_set.h"

namespace tools {
namespace {

// One maze to dig out, with the text the program's output must end with; whatever it prints before
// that is not compared.
struct DigCase {
  int maze;
  std::string verdict;
};

// GoogleTest finds this by argument-dependent lookup, so a failure names the maze rather than
// dumping the struct.
void PrintTo(const DigCase& c, std::ostream* os) {
  *os << "maze " << c.maze;
}

class ChipDigOnSamples : public testing::TestWithParam<DigCase> {};

// The level file holds the record's header as stored and the maze as designed; a garbled maze
// is written all the same.
TEST_P(ChipDigOnSamples, WritesTheMazeAsALevelFile) {
  const std::string samples = DUNMARROW_SAMPLES;
  test_support::TempDir dir;
  // Four answers, one to a line: the two chip files, the output name and the maze number. out.lvl
  // names no folder, so it lands in the scratch folder the program is started in.
  std::string input = samples + "/10A.bin\n" + samples + "/10B.bin\nout.lvl\n" +
                      std::to_string(GetParam().maze) + "\n";
  auto run = test_support::run_program(test_support::built_program("CHIP_DIG"), input, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(run.out.ends_with(GetParam().verdict)) << run.out;

  test_support::Bytes written = test_support::read_file(dir.file("out.lvl"));
  ASSERT_EQ(written.size(), level::kFileSize);
  auto pair =
      files::read_rom_pair(samples + "/10A.bin", samples + "/10B.bin", rom::kProgramChipSize);
  ASSERT_TRUE(pair.ok());
  // Read from the pair rather than taken from sample_levels(), because the file must hold the
  // header as stored.
  level::LevelHeader stored = rom::read_record_header(
      pair.value(), *rom::maze_record_offset(pair.value(), GetParam().maze));
  EXPECT_TRUE(std::equal(stored.bytes.begin(), stored.bytes.end(), written.begin()));
  // The garbled maze's cells are not held against the design; its verdict, file size and header
  // are checked above.
  if (GetParam().maze != kGarbledMaze) {
    // Mazes count from 1 and the vector from 0, so maze 18 is element 17.
    const level::Level meant = sample_levels()[static_cast<std::size_t>(GetParam().maze - 1)];
    EXPECT_TRUE(std::equal(meant.cells.begin(), meant.cells.end(), written.begin() + 11));
  }
}

INSTANTIATE_TEST_SUITE_P(Mazes, ChipDigOnSamples,
                         testing::Values(DigCase{1, test_support::chip_dig_text::kClean},
                                         DigCase{18, test_support::chip_dig_text::kClean},
                                         DigCase{kGarbledMaze,
                                                 test_support::chip_dig_text::kGarbled}),
                         [](const testing::TestParamInfo<DigCase>& test) {
                           return "maze_" + std::to_string(test.param.maze);
                         });

}  // namespace
}  // namespace tools
