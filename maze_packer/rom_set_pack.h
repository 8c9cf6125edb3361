// Putting levels back into a 10A/10B pair, compressed by the maze stream encoder, in place of
// any of its 117 mazes, each in its own bank, so that a set needs no 5A/5B chips.
//
// What may change, and nothing else does:
// - the bytes of the records of the mazes being replaced (the 11-byte header and the stream
//   bytes that decoding it read, as CHIP_DIG reads it) that no kept maze's record also covers
//   and that lie outside the maze directory and the 12 bytes before it. A replaced maze whose
//   record is garbled gives no bytes, since where its record ends is not known. A kept maze
//   whose entry points into 5A/5B has no record in 10A/10B and covers none;
// - bits 0 to 11 of the replaced mazes' directory entries; bits 12 to 31 stay as they were.
// Freed bytes that the new records do not use keep their old values.
//
// A new record is the level's header bytes 0 to 6, the encoder's pattern table in bytes 7 to
// 10, then its stream; the records of one bank go, in any order, into that bank's freed bytes.
// Every packed maze then reads back (header bytes 0 to 6 and every cell) as its level, and
// every other maze of 10A/10B reads back exactly as before: the packer checks both before it
// gives the new pair. Plain C++; no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level_editor/core/level.h"
#include "rom_common/maze_directory.h"
#include "rom_common/result.h"
#include "rom_common/rom_pair.h"

namespace packer {

struct Replacement {
  int maze = 0;  // 1 to 117
  level::Level level;
};

struct PackedMaze {
  int maze = 0;
  std::size_t record = 0;  // pair offset of its new record
  std::size_t stream_bytes = 0;
  std::uint32_t entry = 0;  // its new directory entry
};

// The space of one bank that the packing touched.
struct BankSpace {
  rom::Bank bank;
  std::size_t freed = 0;  // bytes the replaced records gave
  std::size_t used = 0;   // bytes the new records take of them
  std::size_t free() const { return freed - used; }
};

struct PackedSet {
  rom::RomPair program{rom::kProgramChipSize};  // the new 10A/10B pair image
  std::vector<PackedMaze> mazes;                // in the order given
  std::vector<BankSpace> banks;                 // the banks of the replaced mazes, in order
};

enum class PackProblem {
  MazeNumber,     // a number outside 1 to 117
  RepeatedMaze,   // one number given twice
  NotATile,       // a level cell above 63
  InMazePair,     // the maze's entry points into 5A/5B
  EntryInRecord,  // the maze's entry lies in a kept maze's record, which would change with it
  NoRoom,         // a bank's new records do not fit in its freed bytes
};

struct PackFailure {
  PackProblem problem;
  int maze = 0;         // the maze refused; 0 for NoRoom
  std::string message;  // for the user; NoRoom names each bank, the bytes needed and free
};

using PackResult = rom::Result<PackedSet, PackFailure>;

// Packs the levels into a copy of the 10A/10B pair image (2 x 16384 bytes). Refuses, with
// nothing built, the first problem found: bad numbers, then mazes whose entries point into
// 5A/5B (bits 12 to 31 stay, so the game would go on reading them there), then levels with a
// cell above 63, then entries that a kept record reads as its stream, then banks whose levels
// do not fit.
PackResult pack_mazes(const rom::RomPair& program, std::span<const Replacement> replacements);

}  // namespace packer
