/*
 * Turns file names from the command line into checked chip images, either one pair or a ROM set,
 * and words the state of a maze for reports. Bytes come in through Run, then pass the size and
 * content checks before anything is built from them. A failed check ends the run, so callers
 * receive a finished value and have no error to test.
 */
#include "chip_check/pair_input.h"

#include "chip_check/chip_check.h"
#include "rom_files/image_files.h"

namespace chip_check {

Pair read_maze_pair(Run& run, const std::string& name_a, const std::string& name_b) {
  rom::Bytes a = run.read(name_a);
  rom::Bytes b = run.read(name_b);
  const rom::ChipFile chip_a{input_name(name_a), a};
  const rom::ChipFile chip_b{input_name(name_b), b};
  for (const rom::ChipFile* chip : {&chip_a, &chip_b}) {
    std::size_t size = chip->bytes.size();
    if (size != rom::kProgramChipSize && size != 2 * rom::kMazeChipSize) {
      run.fail(kExitBadInput, chip->name + ": " + std::to_string(size) +
                                  " bytes; a 10A/10B image has 16384 and a 5A/5B image 32768");
    }
  }
  // Each size passed alone, but 16384 with 32768 would mix the two kinds. Past this check, the
  // size of a speaks for both.
  if (a.size() != b.size()) {
    run.fail(kExitBadInput, chip_a.name + " has " + std::to_string(a.size()) + " bytes and " +
                                chip_b.name + " " + std::to_string(b.size()) +
                                "; the two images of a pair have one size");
  }
  if (a.size() == rom::kProgramChipSize)
    return {rom::RomPair::from_chips(a, b), true};
  // fail does not return, so the pair below is built only when no problem was found.
  if (auto problem = rom::maze_chips_problem(chip_a, chip_b))
    run.fail(kExitBadInput, *problem);
  return {rom::maze_pair_from_chips(a, b), false};
}

rom::RomSet read_rom_set(Run& run, std::span<const std::string> names) {
  std::vector<std::string> shown;
  for (const std::string& name : names)
    shown.push_back(input_name(name));
  // run.read ends the run itself, with its own message, when a file cannot be read.
  auto read = files::read_rom_set(
      names,
      [&run](std::size_t, const std::string& path,
             const std::string&) -> rom::Result<rom::Bytes, std::string> { return run.read(path); },
      shown);
  if (!read)
    run.fail(kExitBadInput, read.error());
  if (read.value().warning)
    run.complain(*read.value().warning);
  return std::move(read).value().set;
}

std::string verdict_text(const rom::SetMaze& maze) {
  if (!maze.present)
    return "in " + maze.place.text();
  std::string verdict(rom::verdict_line(maze.decoded.result));
  // Drops the last character of the line, so callers can continue the sentence. The line must not
  // be empty, since pop_back on an empty string is undefined.
  verdict.pop_back();
  return verdict;
}

}  // namespace chip_check
