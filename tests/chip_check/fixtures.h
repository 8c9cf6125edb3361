// ROM pairs and maze chips for CHIP_CHECK's tests, made in the test so every byte is known; the
// level files come from the formats' own fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip_check/chip_check.h"
#include "level_editor/core/level.h"
#include "level_editor/core/tiles.h"
#include "maze_builder/maze_rom_image.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "tests/rom_common/level_bytes.h"
#include "tests/support/temp_dir.h"

namespace chip_check_test {

using test_support::Bytes;

using rom_common_test::cell_offset;
using rom_common_test::clean_level;
using rom_common_test::patterned_level;

struct Record {
  int maze;
  std::uint32_t entry;  // the whole directory entry; its low 12 bits place the record
  Bytes header;         // 11 bytes
  Bytes stream;
};

// A 10A/10B pair image holding the records at their entries; every other byte is 0xFF.
inline rom::RomPair program_pair(const std::vector<Record>& records) {
  rom::RomPair pair(rom::kProgramChipSize);
  for (const Record& r : records) {
    pair.set_long_word(rom::directory_entry_offset(r.maze), r.entry);
    std::size_t at = rom::bank_of(r.maze)->base + rom::entry_in_bank(r.entry);
    for (std::uint8_t b : r.header)
      pair.set_byte(at++, b);
    for (std::uint8_t b : r.stream)
      pair.set_byte(at++, b);
  }
  return pair;
}

// Writes the pair as two chip files A and B in the folder and gives their names.
inline std::vector<std::string> write_pair(const test_support::TempDir& dir,
                                           const rom::RomPair& pair, const std::string& a,
                                           const std::string& b) {
  Bytes chip_a;
  Bytes chip_b;
  rom::write_rom_pair(pair, chip_a, chip_b);
  return {dir.write(a, chip_a), dir.write(b, chip_b)};
}

// The 5A and 5B chip files that CHIP_MAKE writes for these levels (each 1003 bytes or more).
inline maze_builder::ChipImages maze_chips(const std::vector<Bytes>& levels) {
  maze_builder::MazeRomImage image;
  for (std::size_t slot = 0; slot < levels.size(); ++slot) {
    maze_builder::place_level(
        image, slot,
        std::span<const std::uint8_t, level::kFileSize>(levels[slot].data(), level::kFileSize));
  }
  return maze_builder::maze_chip_files(image);
}

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs one command line in process.
inline Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  int code = chip_check::chip_check(args, out, err);
  return {code, out.str(), err.str()};
}

// The name extract gives maze n's level file: "maze_042.lvl".
inline std::string level_name(int maze) {
  char name[16];
  std::snprintf(name, sizeof name, "maze_%03d.lvl", maze);
  return name;
}

#ifdef DUNMARROW_SAMPLES
// A file of the sample ROM set the build makes.
inline std::string sample(const std::string& name) {
  return std::string(DUNMARROW_SAMPLES) + "/" + name;
}

// The sample 10A/10B and its mazes extracted as level files (mazes/maze_001.lvl ...), in a
// folder of the test's own.
class ExtractedSample : public ::testing::Test {
 protected:
  ExtractedSample() {
    a_ = dir_.write("10A.bin", test_support::read_file(sample("10A.bin")));
    b_ = dir_.write("10B.bin", test_support::read_file(sample("10B.bin")));
    EXPECT_EQ(run({"extract", a_, b_, dir_.file("mazes")}).code, 0);
  }

  std::string maze_file(int maze) const { return dir_.file("mazes/" + level_name(maze)); }

  test_support::TempDir dir_;
  std::string a_;
  std::string b_;
};
#endif

}  // namespace chip_check_test
