// CHIP_CHECK mazes: the maze directory of a 10A/10B pair, or the slots of a 5A/5B pair.
#include <string>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/maze_survey.h"
#include "chip_check/pair_input.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"
#include "rom_common/rom_set.h"

namespace chip_check {

namespace {

// Lists where the mazes of a ROM set lie and how each decodes, or what the slots of a 5A/5B pair
// hold. run_mazes picks the report by the number of operands; for two images, the pair's program
// flag decides between directory and slots. Both reports print a row per item while they count,
// then build the closing line and the exit status from those counts. A garbled maze or an inexact
// slot therefore changes the exit status but never cuts the listing short.
int report_directory(Run& run, const rom::RomSet& set) {
  run.out << "maze  entry     bank    record  stream  verdict\n";
  std::size_t clean = 0;
  std::size_t garbled = 0;
  std::size_t from_maze_pair = 0;
  std::size_t not_given = 0;
  for (const rom::SetMaze& maze : set.all_mazes()) {
    // The blank inside "5A/5B " makes it six characters wide, like 0x with four digits, so the
    // columns after it stay aligned. A maze that is not present has no decoded length and shows a
    // dash.
    run.out << right(std::to_string(maze.number), 4) << "  " << rom::hex_digits(maze.entry, 8)
            << "  "
            << (maze.place.in_maze_pair ? "5A/5B "
                                        : "0x" + rom::hex_digits(maze.place.bank_base, 4))
            << "  0x" << rom::hex_digits(maze.place.offset, 4) << "  "
            << right(maze.present ? std::to_string(maze.decoded.result.bytes_read) : "-", 6) << "  "
            << verdict_text(maze);
    // A maze whose images were not given counts as neither clean nor garbled, so it cannot turn
    // the exit status to kExitFound.
    if (!maze.present) {
      ++not_given;
    } else {
      // The conditional yields one of the two counters itself, not a copy, so the increment lands
      // in the right one.
      ++(maze.clean() ? clean : garbled);
      // This count overlaps the clean and garbled ones: a maze read from 5A/5B is in one of those
      // as well.
      if (maze.place.in_maze_pair) {
        ++from_maze_pair;
        run.out << "  (" << maze.place.text() << ")";
      }
    }
    run.out << '\n';
  }
  run.out << rom::kMazeCount << " mazes: " << clean << " decode cleanly, " << garbled
          << " probably garbled";
  if (from_maze_pair)
    run.out << ", " << from_maze_pair << " read from 5A/5B";
  if (not_given)
    run.out << ", " << not_given << " named in 5A/5B";
  run.out << '\n';
  return garbled ? kExitFound : kExitOk;
}

int report_slots(Run& run, const rom::RomPair& pair) {
  run.out << "slot  address   stream  contents\n";
  std::size_t filled = 0;
  std::size_t inexact = 0;
  for (const SlotReport& slot : survey_slots(pair)) {
    run.out << right(slot.slot, 4) << "  " << rom::hex_digits(rom::slot_address(slot.slot), 8)
            << "  ";
    // An empty slot is left before any count, so a pair with no records ends with status 0.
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
      // first_non_literal counts from the start of the stream, so the slot's start and the 11
      // bytes before the stream are added. Stream byte 5 of slot 2 is at 2 x 1024 + 11 + 5 = 2064.
      std::uint8_t value = pair.byte(slot.slot * rom::kSlotSize + rom::kRecordStreamOffset +
                                     *slot.first_non_literal);
      // Without int{} the stream would print the byte as a character, not as a number.
      run.out << "stream byte " << *slot.first_non_literal << " is " << int{value}
              << ", not a literal cell; ";
    }
    // Printed for each inexact slot, also when all bytes looked at were literal and only the
    // length or the cursor is off.
    run.out << "decoding ends at cursor " << slot.result.cursor << " after "
            << plural(slot.result.bytes_read, "byte", "bytes") << ", not 1024 after 992\n";
  }
  run.out << rom::kSlotCount << " slots: " << filled << " hold a record";
  if (filled) {
    // Left out when no slot is filled, as "all" would then speak of nothing.
    run.out << "; " << (inexact ? std::to_string(inexact) + " of them do not" : "all")
            << " decode to exactly 992 cells";
  }
  run.out << '\n';
  return inexact ? kExitFound : kExitOk;
}

int run_mazes(Run& run, const Options& options) {
  const auto& names = options.operands;
  // A single name that is no archive passes this test and the next, and ends in the usage error
  // below.
  if (names.size() == 1 && names_archive(names[0]))
    return report_directory(run, read_archive_set(run, names[0], options).set.opened.set);
  if (names.size() == 4)
    return report_directory(run, read_rom_set(run, names));
  if (names.size() != 2)
    run.usage("mazes", "mazes needs two chip images, A and B, or four: 10A 10B 5A 5B");
  Pair pair = read_maze_pair(run, names[0], names[1]);
  // Only a program pair has a directory; any other pair read here is reported by its slots.
  if (!pair.program)
    return report_slots(run, pair.image);
  // A likely swap is only a warning and the directory is still printed. It has to be looked for
  // before the image is moved into the RomSet below.
  if (auto warning = rom::swapped_warning(pair.image, input_name(names[0]), input_name(names[1])))
    run.complain(*warning);
  return report_directory(run, rom::RomSet(std::move(pair.image)));
}

}  // namespace

// The figures in the help, such as 117 mazes and 16 slots, are plain text and do not follow the
// constants when those change.
const Command kMazesCommand{
    "mazes",
    false,
    run_mazes,
    "mazes 10A 10B [5A 5B]\tthe 117 mazes of a ROM set, wherever they lie\n"
    "mazes 5A 5B\tthe 16 slots of a 5A/5B pair\n"
    "mazes SET.zip [--as ROLE=MEMBER]\tthe 117 mazes of a ROM set kept as a zip archive\n",
    "Usage: CHIP_CHECK mazes 10A 10B [5A 5B]\n"
    "       CHIP_CHECK mazes 5A 5B\n"
    "       CHIP_CHECK mazes SET.zip [--as ROLE=MEMBER]...\n"
    "A 10A/10B pair (16384 bytes each): for each of the 117 mazes, its directory entry,\n"
    "its bank, the pair offset of its record, the stream bytes the decoder reads and its\n"
    "verdict, as CHIP_DIG decodes it. An entry whose whole value lies in 0x068000 to\n"
    "0x06FFFF points into 5A/5B, as CHIP_MAKE writes it (slot k at 0x068000 + 1024 k): with\n"
    "5A and 5B given, that maze is read from there (bank 5A/5B, record its 5A/5B offset);\n"
    "without, it is listed as \"in 5A/5B slot k\", with no verdict.\n"
    "A 5A/5B pair alone (32768 bytes each, written by CHIP_MAKE, so each half is the same):\n"
    "which of the 16 slots hold a record, and whether each decodes to exactly a level's 992\n"
    "cells (992 literal bytes that leave the cursor at 1024).\n"
    "A set may also be one zip archive SET.zip, known by its bytes: its members are the\n"
    "chips that their names (10a, prog.10A, x-5b.bin; 15a is not 5A) or else their content\n"
    "tell; standard error says which member took each role and why, and --as ROLE=MEMBER\n"
    "(10A, 10B, 5A, 5B, 6A or 6B) chooses one where two could be it or none is.\n"

    "Exit status 0; 1 when a maze is probably garbled or a filled slot of 5A/5B does not\n"
    "decode exactly; 3 when an image cannot be read or has the wrong size, or an archive is\n"
    "damaged or a role in it unclear.\n",
    false,
    false,
    true};

}  // namespace chip_check
