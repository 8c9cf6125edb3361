// The sample ROM set: a 10A/10B pair holding 117 mazes of our own, compressed by the maze
// stream encoder, and a 6A/6B pair with plausible hero tables. Everything is made from fixed
// seeds, so every build makes the same bytes; people without the game's ROM dumps can try every
// program on it, and the tests read it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "level_editor/core/level.h"
#include "rom_common/bytes.h"
#include "rom_common/result.h"
#include "rom_common/rom_pair.h"

namespace tools {

// The maze whose stored stream was damaged on purpose: one opcode in its middle was replaced by
// a longer run, so the decoder runs past the last cell and calls it "probably garbled".
inline constexpr int kGarbledMaze = 117;

// The 117 levels as designed, maze 1 first. Header bytes 0 to 6 carry their settings; bytes 7
// to 10 are zero, as the editor saves them. Every level has a start and an exit.
std::vector<level::Level> sample_levels();

struct SampleSet {
  rom::RomPair program{rom::kProgramChipSize};  // 10A/10B
  rom::Bytes hero_a;                            // 6A
  rom::Bytes hero_b;                            // 6B
  // Maze n at index n - 1 as the extractor should give it back: the designed cells, and the
  // record's header with the pattern table its stream was encoded for.
  std::vector<level::Level> levels;
  std::vector<std::size_t> record_offsets;  // pair offset of maze n's record at index n - 1
  std::vector<std::size_t> record_sizes;    // header and stream, in bytes
};

struct LayoutError {
  std::string message;  // which bank overflowed, or which maze could not be encoded
};

// Encodes the levels, lays their records out bank by bank after the maze directory and fills
// the rest. Fails, naming the bank, when a bank's records do not fit in its 4096 bytes.
rom::Result<SampleSet, LayoutError> build_sample_set();

}  // namespace tools
