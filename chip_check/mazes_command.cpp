// CHIP_CHECK mazes: the maze directory of a 10A/10B pair, or the slots of a 5A/5B pair.
#include <string>

#include "chip_check/chip_check.h"
#include "chip_check/maze_survey.h"
#include "chip_check/pair_input.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"

namespace chip_check {

namespace {

int report_directory(Run& run, const rom::RomPair& pair) {
  run.out << "maze  entry     bank    record  stream  verdict\n";
  std::size_t clean = 0;
  std::size_t garbled = 0;
  std::size_t elsewhere = 0;
  for (const DecodedMaze& maze : decode_all_mazes(pair)) {
    std::string verdict(rom::verdict_line(maze.result));
    verdict.pop_back();
    run.out << right(std::to_string(maze.maze), 4) << "  " << hex(maze.entry, 8) << "  0x"
            << hex(maze.bank_base, 4) << "  0x" << hex(maze.record, 4) << "  "
            << right(maze.result.bytes_read, 6) << "  " << verdict;
    if (maze.names_slot) {
      ++elsewhere;
      run.out << "  (the entry names 5A/5B slot " << *maze.names_slot << ")";
    } else if (maze.result.clean()) {
      ++clean;
    } else {
      ++garbled;
    }
    run.out << '\n';
  }
  run.out << rom::kMazeCount << " mazes: " << clean << " decode cleanly, " << garbled
          << " probably garbled";
  if (elsewhere)
    run.out << ", " << elsewhere << " named in 5A/5B";
  run.out << '\n';
  return garbled ? kExitFound : kExitOk;
}

int report_slots(Run& run, const rom::RomPair& pair) {
  run.out << "slot  address   stream  contents\n";
  std::size_t filled = 0;
  std::size_t inexact = 0;
  for (const SlotReport& slot : survey_slots(pair)) {
    run.out << right(slot.slot, 4) << "  " << hex(rom::slot_address(slot.slot), 8) << "  ";
    if (!slot.filled) {
      run.out << "     -  empty (all 0xff)\n";
      continue;
    }
    ++filled;
    run.out << right(slot.result.bytes_read, 6) << "  ";
    if (slot.exact()) {
      run.out << "a record of 992 literal cells, cursor 1024\n";
      continue;
    }
    ++inexact;
    if (slot.first_non_literal) {
      std::uint8_t value = pair.byte(slot.slot * rom::kSlotSize + rom::kRecordStreamOffset +
                                     *slot.first_non_literal);
      run.out << "stream byte " << *slot.first_non_literal << " is " << int{value}
              << ", not a literal cell; ";
    }
    run.out << "decoding ends at cursor " << slot.result.cursor << " after "
            << plural(slot.result.bytes_read, "byte", "bytes") << ", not 1024 after 992\n";
  }
  run.out << rom::kSlotCount << " slots: " << filled << " hold a record";
  if (filled) {
    run.out << "; " << (inexact ? std::to_string(inexact) + " of them do not" : "all")
            << " decode to exactly 992 cells";
  }
  run.out << '\n';
  return inexact ? kExitFound : kExitOk;
}

int run_mazes(Run& run, const Options& options) {
  if (options.operands.size() != 2)
    run.usage("mazes", "mazes needs two chip images: A and B");
  Pair pair = read_maze_pair(run, options.operands[0], options.operands[1], false);
  return pair.program ? report_directory(run, pair.image) : report_slots(run, pair.image);
}

}  // namespace

const Command kMazesCommand{
    "mazes", false, run_mazes,
    "  mazes 10A 10B | mazes 5A 5B          the maze directory or the maze slots of a pair\n",
    "Usage: CHIP_CHECK mazes 10A 10B\n"
    "       CHIP_CHECK mazes 5A 5B\n"
    "A 10A/10B pair (16384 bytes each): for each of the 117 mazes, its directory entry,\n"
    "its bank, the pair offset of its record, the stream bytes the decoder reads and its\n"
    "verdict, as CHIP_DIG decodes it. An entry that names a slot of 5A/5B, as CHIP_MAKE\n"
    "writes it, is marked: that maze is not in this pair.\n"
    "A 5A/5B pair (32768 bytes each, written by CHIP_MAKE, so each half is the same): which\n"
    "of the 16 slots hold a record, and whether each decodes to exactly a level's 992\n"
    "cells (992 literal bytes that leave the cursor at 1024).\n"
    "Exit status 0; 1 when a maze of 10A/10B is probably garbled or a filled slot of 5A/5B\n"
    "does not decode exactly; 3 when the pair cannot be read or is of neither kind.\n"};

}  // namespace chip_check
