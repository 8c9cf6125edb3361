// 10A/10B pairs holding chosen maze records, the answers that drive CHIP_DIG through them, and
// the seam that runs it: ChipDigRun::run, in process or the built program as the test's
// parameter says, so one table of cases checks both.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "level_editor/core/level.h"
#include "maze_extractor/chip_dig.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "tests/support/run_both_ways.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace chip_dig_test {

using test_support::Bytes;
using test_support::TempDir;

// 31 floor rows of 32: fills rows 1 to 31 exactly.
inline const Bytes kFloorStream(31, 0xDF);

struct Record {
  int maze;
  std::uint32_t entry;  // the whole directory entry
  std::size_t at;       // the pair offset that the entry and the maze's bank give
  Bytes header;         // 11 bytes
  Bytes stream;
};

inline Bytes header_of(std::uint8_t first) {
  return {first, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x05, 0x47, 0x89, 0xCB};
}

// A 10A/10B pair holding the records; every other byte is 0xFF, as in an erased chip.
inline rom::RomPair make_pair(const std::vector<Record>& records) {
  rom::RomPair pair(rom::kProgramChipSize);
  for (const Record& r : records) {
    pair.set_long_word(4 * static_cast<std::size_t>(r.maze) + 8, r.entry);
    std::size_t at = r.at;
    for (std::uint8_t b : r.header) {
      pair.set_byte(at++, b);
    }
    for (std::uint8_t b : r.stream) {
      pair.set_byte(at++, b);
    }
  }
  return pair;
}

// Records for the given mazes, each with its number as header byte 0 and an all-floor stream,
// spaced so that no two overlap within a bank and none overlaps the directory.
inline std::vector<Record> numbered_records(const std::vector<int>& mazes) {
  std::vector<Record> records;
  for (int maze : mazes) {
    auto in_bank = 0x200 + static_cast<std::uint32_t>(maze - rom::bank_of(maze)->first_maze) * 0xD0;
    records.push_back({maze, in_bank, rom::bank_of(maze)->base + in_bank,
                       header_of(static_cast<std::uint8_t>(maze)), kFloorStream});
  }
  return records;
}

struct RomFiles {
  std::string a, b;
};

inline RomFiles write_chips(const TempDir& dir, const rom::RomPair& pair) {
  Bytes a, b;
  rom::write_rom_pair(pair, a, b);
  return {dir.write("10A.bin", a), dir.write("10B.bin", b)};
}

inline Bytes level_file(const Bytes& header, const Bytes& cells) {
  Bytes file = header;
  file.insert(file.end(), cells.begin(), cells.end());
  return file;
}

inline std::string answers(const RomFiles& roms, const std::string& level,
                           const std::string& maze) {
  return roms.a + "\n" + roms.b + "\n" + level + "\n" + maze;
}

struct Outcome {
  int code;
  std::string out;
};

// Runs CHIP_DIG the way the test parameter names.
class ChipDigRun : public ::testing::TestWithParam<test_support::Way> {
 protected:
  // One run fed `input`; the built program runs in `dir`, the names it is given are full.
  Outcome run(const std::string& input, const TempDir& dir) const {
    auto r = test_support::run_one_way(GetParam(), maze_extractor::chip_dig, "CHIP_DIG", input,
                                       dir.path());
    return {r.exit_code, r.out};
  }
};

}  // namespace chip_dig_test
