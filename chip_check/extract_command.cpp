// CHIP_CHECK extract: every maze of a ROM set, or the ones asked for, as level files.
#include <algorithm>
#include <string>
#include <vector>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/pair_input.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "level_editor/core/level.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_set.h"
#include "rom_files/folders.h"

namespace chip_check {

namespace {

// The maze numbers at the end of the operands, which are taken off them; all 117 when there
// are none.
std::vector<int> take_maze_numbers(Run& run, std::vector<std::string>& operands,
                                   std::size_t before) {
  // Takes words off the end until one is not decimal or only `before` are left. That minimum
  // protects a folder with a numeric name: in "SET.zip 7" the 7 stays OUTDIR, while in "SET.zip 7
  // 12" only 12 is a maze number.
  std::vector<int> numbers;
  // Every word of digits at the end is a maze number, however long: one too long for any maze
  // is out of range, not a misplaced OUTDIR.
  while (operands.size() > before && is_decimal(operands.back(), operands.back().size())) {
    const std::string& word = operands.back();
    // Nine digits fit in an int; a longer word is refused before stoi could overflow.
    if (!is_decimal(word, 9))
      run.usage("extract", "maze " + word + " is out of range: a maze number is 1 to 117");
    // The words come off last to first, so inserting at the front restores the order in which they
    // were typed. The word is a reference into operands and must be used before pop_back.
    numbers.insert(numbers.begin(), std::stoi(word));
    operands.pop_back();
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] < 1 || numbers[i] > rom::kMazeCount)
      run.usage("extract", "maze " + std::to_string(numbers[i]) + " is not 1 to 117");
    // Looks only among the numbers before this one: for 5 9 5 the third finds the first and is
    // refused.
    if (std::find(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(i), numbers[i]) !=
        numbers.begin() + static_cast<std::ptrdiff_t>(i)) {
      run.usage("extract", "maze " + std::to_string(numbers[i]) + " is named twice");
    }
  }
  if (numbers.empty()) {
    for (int maze = 1; maze <= rom::kMazeCount; ++maze)
      numbers.push_back(maze);
  }
  return numbers;
}

int run_extract(Run& run, const Options& options) {
  // A copy, because the maze numbers are removed from it; what is left must be exactly the inputs
  // and then OUTDIR.
  std::vector<std::string> operands = options.operands;
  const bool archive = !operands.empty() && names_archive(operands[0]);
  std::vector<int> numbers = take_maze_numbers(run, operands, archive ? 2 : 3);
  if (archive ? operands.size() != 2 : operands.size() != 3 && operands.size() != 5)
    run.usage("extract",
              "extract needs 10A 10B [5A 5B] OUTDIR, or SET.zip OUTDIR, then maze "
              "numbers if any");
  // Relies on the count check above not returning on failure: with no operands, end() - 1 would be
  // invalid.
  const std::vector<std::string> inputs(operands.begin(), operands.end() - 1);
  run.refuse_standard_output("extract", operands.back(), "OUTDIR");
  const std::string& folder = operands.back();
  const rom::RomSet set = archive ? read_archive_set(run, inputs[0], options).set.opened.set
                                  : read_rom_set(run, inputs);

  // `mazes` keeps each requested maze for the report, while `names` and `files` grow together and
  // only for mazes that are present, so the same index in those two belongs to one output.
  std::vector<rom::SetMaze> mazes;
  std::vector<std::string> names;
  std::vector<level::LevelFile> files;
  for (int number : numbers) {
    mazes.push_back(set.maze(number));
    if (!mazes.back().present)
      continue;
    // The padding makes names sort in maze order: maze 7 becomes maze_007.lvl.
    names.push_back(files::name_in_folder(
        folder, "maze_" + zero_padded(static_cast<std::uint64_t>(number), 3) + ".lvl"));
    files.push_back(level::serialize_level(mazes.back().decoded.level));
  }
  // The check needs the final file names, so it comes after all levels are built in memory and
  // before anything is written.
  run.check_outputs("extract", inputs, names, true);
  std::vector<files::OutputFile> outputs;
  for (std::size_t i = 0; i < files.size(); ++i)
    outputs.push_back({names[i], files[i]});
  // All files go in one call rather than one by one, which lets the write succeed or fail as a
  // whole.
  run.write_into_folder(folder, outputs);

  run.out << "maze  where            stream  verdict\n";
  std::size_t garbled = 0;
  std::size_t not_written = 0;
  for (const rom::SetMaze& maze : mazes) {
    // An absent maze still gets its line, with "-" for the stream bytes, as no decoded stream
    // stands behind it.
    run.out << right(std::to_string(maze.number), 4) << "  " << left(maze.place.text(), 15) << "  "
            << right(maze.present ? std::to_string(maze.decoded.result.bytes_read) : "-", 6) << "  "
            << verdict_text(maze) << (maze.present ? "" : ", not written") << '\n';
    // Each condition adds 0 or 1. Absent mazes are kept out of the garbled count because the
    // summary gives it as a part of the files written.
    garbled += maze.present && !maze.clean();
    not_written += !maze.present;
  }
  run.out << folder << ": " << plural(files.size(), "level file", "level files");
  if (garbled)
    run.out << ", " << garbled << " of them probably garbled";
  if (not_written)
    run.out << "; " << plural(not_written, "maze", "mazes") << " in 5A/5B not written";
  run.out << '\n';
  // Garbled or absent mazes do not change the exit status; they are told only in the report.
  return kExitOk;
}

}  // namespace

// The summary has one line for each form of the command, each with the tab and newline at which
// summary_lines splits it.
const Command kExtractCommand{
    "extract",
    false,
    run_extract,
    "extract 10A 10B [5A 5B] OUTDIR [N...]\tthe mazes of a ROM set as level files\n"
    "extract SET.zip OUTDIR [N...]\tthe same from a zip archive\n",
    "Usage: CHIP_CHECK extract 10A 10B [5A 5B] OUTDIR [N...]\n"
    "       CHIP_CHECK extract SET.zip OUTDIR [N...] [--as ROLE=MEMBER]...\n"
    "Writes the mazes of a ROM set as level files, OUTDIR/maze_001.lvl to maze_117.lvl, or\n"
    "only those of the numbers N given (1 to 117, after OUTDIR). A maze in 10A/10B is\n"
    "written exactly as CHIP_DIG writes it: its record's 11 header bytes, then its 992\n"
    "decoded cells; a probably garbled maze is written too, and listed as such. An entry\n"
    "whose whole value lies in 0x068000 to 0x06FFFF points into 5A/5B, as CHIP_MAKE writes\n"
    "it: with 5A and 5B given, that maze is read from its slot there; without them, it is\n"
    "listed as \"in 5A/5B slot k\" and not written. Prints one line for each maze: its\n"
    "number, where its record lies, the stream bytes the decoder read and its verdict.\n"
    "OUTDIR is made when it does not exist. All files are written, or none.\n"
    "A set may also be one zip archive SET.zip, known by its bytes: its members are the\n"
    "chips that their names (10a, prog.10A, x-5b.bin; 15a is not 5A) or else their content\n"
    "tell; standard error says which member took each role and why, and --as ROLE=MEMBER\n"
    "(10A, 10B, 5A, 5B, 6A or 6B) chooses one where two could be it or none is.\n"

    "Exit status 0; 2 for a number outside 1 to 117 or one named twice; 3 when an image\n"
    "cannot be read or has the wrong size, or an archive is damaged or a role in it unclear;\n"
    "4 when a file cannot be written.\n",
    false,
    false,
    true};

}  // namespace chip_check
