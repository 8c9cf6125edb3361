// CHIP_CHECK pack: levels stored, compressed, in place of mazes of a 10A/10B pair.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "chip_check/pair_input.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "level_editor/core/level.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/level_reader.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"

namespace chip_check {

namespace {

struct Named {
  int maze;
  std::string path;
};

// "42=maze.lvl": the maze number, then the level file.
Named parse_replacement(Run& run, const std::string& word) {
  std::size_t equals = word.find('=');
  std::string number = word.substr(0, equals);
  if (equals == std::string::npos || !is_decimal(number, 3) || equals + 1 == word.size())
    run.usage("pack", "'" + word + "' is not N=LEVEL.lvl");
  return {std::stoi(number), word.substr(equals + 1)};
}

int run_pack(Run& run, const Options& options) {
  const auto& operands = options.operands;
  if (operands.size() < 5)
    run.usage("pack", "pack needs 10A 10B NEW10A NEW10B and at least one N=LEVEL.lvl");
  const std::vector<std::string> pair_names(operands.begin(), operands.begin() + 2);
  const std::vector<std::string> outputs(operands.begin() + 2, operands.begin() + 4);
  std::vector<Named> named;
  for (auto word = operands.begin() + 4; word != operands.end(); ++word) {
    named.push_back(parse_replacement(run, *word));
    const Named& last = named.back();
    if (last.maze < 1 || last.maze > rom::kMazeCount)
      run.usage("pack", "maze " + std::to_string(last.maze) + " is not 1 to 117");
    for (auto other = named.begin(); other + 1 != named.end(); ++other) {
      if (other->maze == last.maze)
        run.usage("pack", "maze " + std::to_string(last.maze) + " is given twice");
    }
  }
  for (const std::string& output : outputs)
    run.refuse_standard_output("pack", output, "NEW10A and NEW10B");
  std::vector<std::string> inputs = pair_names;
  for (const Named& n : named)
    inputs.push_back(n.path);
  run.check_outputs("pack", inputs, outputs);

  const rom::RomSet set = read_rom_set(run, pair_names);
  std::vector<packer::Replacement> replacements;
  for (const Named& n : named) {
    // Exactly 1003 bytes: bytes past a level would be lost without a word.
    const rom::Bytes bytes = run.read(n.path);
    if (bytes.size() != level::kFileSize) {
      run.fail(kExitBadInput, input_name(n.path) + ": " + std::to_string(bytes.size()) +
                                  " bytes; a level file has 1003");
    }
    replacements.push_back({n.maze, level::parse_level(rom::level_file_of(bytes).bytes)});
  }

  packer::PackResult result = packer::pack_mazes(set.program(), replacements);
  if (!result) {
    const packer::PackFailure& failure = result.error();
    switch (failure.problem) {
      case packer::PackProblem::kMazeNumber:
      case packer::PackProblem::kRepeatedMaze:
        run.usage("pack", failure.message);
      case packer::PackProblem::kNotATile:
      case packer::PackProblem::kInMazePair:
      case packer::PackProblem::kEntryInRecord: {
        auto given = std::find_if(named.begin(), named.end(),
                                  [&](const Named& n) { return n.maze == failure.maze; });
        std::string file =
            failure.problem == packer::PackProblem::kNotATile
                ? input_name(given->path) + ": "
                : input_name(pair_names[0]) + ", " + input_name(pair_names[1]) + ": ";
        run.fail(kExitBadInput, file + failure.message + "; nothing written");
      }
      case packer::PackProblem::kNoRoom:
      case packer::PackProblem::kNoSlot:
        run.fail(kExitNoRoom, failure.message + "; nothing written");
    }
  }
  const packer::PackedSet& packed = result.value();

  std::array<rom::Bytes, 2> chips;
  rom::write_rom_pair(packed.program, chips[0], chips[1]);
  if (!options.dry_run) {
    const std::array<rom::OutputFile, 2> files{{{outputs[0], chips[0]}, {outputs[1], chips[1]}}};
    run.write(files);
  }
  for (const packer::PackedMaze& maze : packed.mazes) {
    run.out << "maze " << maze.maze << ": "
            << plural(maze.stream_bytes, "stream byte", "stream bytes") << ", its record at 0x"
            << rom::hex_digits(maze.record, 4) << ", entry " << rom::hex_digits(maze.entry, 8)
            << '\n';
  }
  for (const packer::BankSpace& space : packed.banks) {
    run.out << "bank 0x" << rom::hex_digits(space.bank.base, 4) << " (mazes "
            << space.bank.first_maze << " to " << space.bank.last_maze << "): " << space.used
            << " bytes used, " << space.free() << " free\n";
  }
  if (options.dry_run)
    run.out << "--dry-run: nothing written\n";
  else
    run.out << outputs[0] << " and " << outputs[1] << " written\n";
  return kExitOk;
}

}  // namespace

const Command kPackCommand{
    "pack",
    false,
    run_pack,
    "pack 10A 10B NEW10A NEW10B N=LEVEL.lvl... [--dry-run]\tlevels compressed in place of mazes "
    "N\n",
    "Usage: CHIP_CHECK pack 10A 10B NEW10A NEW10B N=LEVEL.lvl... [--dry-run]\n"
    "Stores each level, compressed by the suite's encoder, in place of maze N (1 to 117) of\n"
    "the 10A/10B pair, in N's own bank, and writes the new pair as NEW10A and NEW10B; no\n"
    "5A/5B chips are needed. The only bytes that change are those of the records of the\n"
    "mazes replaced (their header and the stream bytes decoding read) that no other maze's\n"
    "record also covers, and bits 0 to 11 of their directory entries; bits 12 to 31 stay.\n"
    "A replaced maze whose record is garbled gives no space. A new record is the level's\n"
    "header bytes 0 to 6, the encoder's pattern table (bytes 7 to 10), then its stream.\n"
    "Every packed maze reads back through CHIP_DIG as its level, every other maze as before.\n"
    "Prints each maze's stream length and record, and for each bank touched the bytes used\n"
    "and free. --dry-run prints the same and writes nothing.\n"
    "Exit status 0; 2 for a maze number outside 1 to 117, one given twice, or an output that\n"
    "names an input; 3 when an image cannot be read or has the wrong size, a level file is\n"
    "not 1003 bytes or holds a cell above 63, or a maze's entry points into 5A/5B or lies in\n"
    "another maze's record (which would change with it); 4 when an output cannot be\n"
    "written; 6 when the levels of a bank do not fit in the bytes their mazes give (the\n"
    "message names the bank, the bytes needed and the bytes free).\n",
    true};

}  // namespace chip_check
