// CHIP_CHECK pack: levels stored, compressed, in place of mazes of a 10A/10B pair.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/pair_input.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "level_editor/core/level.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/accepted_files.h"
#include "rom_common/level_reader.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "rom_files/file_io.h"
#include "rom_files/folders.h"

namespace chip_check {

namespace {

// Puts levels in place of mazes, either in loose chip images (run_pack) or in a zip archive
// (run_pack_archive, chosen when the first operand is one). Both sort the words into
// PackArguments, check them, read the set and then the levels, pack in memory, and only then write
// and report. A refusal thus comes before any output is touched. Named joins a maze number to its
// level file, whether N=LEVEL or a folder gave it, so later steps need not tell them apart. The
// code relies on run.usage and run.fail not returning.
struct Named {
  int maze;
  std::string path;
};

// "42=maze.lvl": the maze number, then the level file.
Named parse_replacement(Run& run, const std::string& word) {
  // The first = splits the word, so a path may hold more of them: "42=a=b.lvl" is maze 42 from
  // "a=b.lvl".
  std::size_t equals = word.find('=');
  std::string number = word.substr(0, equals);
  // At most three digits keeps std::stoi from overflowing. The range is not tested here: 0 and 999
  // pass and are refused by check_pack_arguments. "42=" is refused for its missing path.
  if (equals == std::string::npos || !is_decimal(number, 3) || equals + 1 == word.size())
    run.usage("pack", "'" + word + "' is not N=LEVEL.lvl");
  return {std::stoi(number), word.substr(equals + 1)};
}

// The maze number of a name that extract writes, "maze_042.lvl", or nothing.
std::optional<int> extracted_maze(const std::string& name) {
  constexpr std::string_view kStart = "maze_", kEnd = ".lvl";
  // The exact length, 5 + 3 + 4 = 12, leaves room for just three characters between start and end,
  // so "maze_7.lvl" and "maze_0042.lvl" do not match.
  if (name.size() != kStart.size() + 3 + kEnd.size() || !name.starts_with(kStart) ||
      !name.ends_with(kEnd))
    return std::nullopt;
  std::string digits = name.substr(kStart.size(), 3);
  if (!is_decimal(digits, 3))
    return std::nullopt;
  int maze = std::stoi(digits);
  // Tested here, unlike for N=LEVEL, so that "maze_118.lvl" is listed among the folder's foreign
  // files and not reported as a bad number.
  if (maze < 1 || maze > rom::kMazeCount)
    return std::nullopt;
  return maze;
}

// The level files of a folder that extract wrote, in maze order; any other entry ends the run.
std::vector<Named> folder_levels(Run& run, const std::string& folder) {
  auto entries = files::folder_entries(folder);
  if (!entries)
    run.fail(kExitBadInput, folder + ": " + entries.error().reason());
  std::vector<Named> levels;
  std::vector<std::string> others;
  for (const std::string& name : entries.value()) {
    if (auto maze = extracted_maze(name))
      levels.push_back({*maze, files::name_in_folder(folder, name)});
    else
      others.push_back(name);
  }
  // All foreign names are gathered before the run ends, so one message shows them all; sorting
  // makes it independent of the order in which the folder was listed.
  if (!others.empty()) {
    std::sort(others.begin(), others.end());
    std::string list;
    for (const std::string& other : others)
      list += (list.empty() ? "" : ", ") + other;
    run.fail(kExitBadInput, folder + ": " + list + (others.size() == 1 ? " is" : " are") +
                                " not maze_001.lvl to maze_117.lvl as extract names them; a "
                                "folder for pack holds only those");
  }
  // Only one file name passes for each number, so a single folder cannot give a maze twice and the
  // order has no ties.
  std::sort(levels.begin(), levels.end(),
            [](const Named& x, const Named& y) { return x.maze < y.maze; });
  return levels;
}

// Joins words as prose: "a", "a and b", "a, b and c". An empty list gives an empty text.
std::string and_list(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
  return text;
}

// What the command line names: the set's images, the outputs (NEW5A and NEW5B last, with
// --slots) and the level files, each maze once.
struct PackArguments {
  // Two or four images in the order 10A 10B 5A 5B, or the path of one archive.
  std::vector<std::string> set_names;
  // The order counts, as run_pack picks the files by index: NEW10A, NEW10B, then NEW5A and NEW5B.
  // For an archive it is the new archive alone, or nothing with --replace.
  std::vector<std::string> outputs;
  // Numbers may still repeat or be out of range until check_pack_arguments has run.
  std::vector<Named> named;
};

// Whether a name ends in a separator as this system reads names ("mazes/", and "mazes\\" on
// Windows): given so, it can only mean a folder.
bool ends_in_separator(const std::string& word) {
  // name_in_folder adds a separator only where one is missing. "mazes/" gives "mazes/x", which
  // equals the word plus "x"; "mazes" also gives "mazes/x", which differs from "mazesx".
  return !word.empty() && files::name_in_folder(word, "x") == word + "x";
}

// A word past the set's first four images that names a folder: one that exists, with or without
// a separator at its end, or one that ends in a separator (whose listing then says what is
// wrong). An existing folder wins over N=LEVEL, which names a file.
bool names_folder(const std::string& word) {
  // A word such as "5=mazes/" that is no existing folder is left to parse_replacement, in spite of
  // its last character.
  return files::locate_file(word).folder ||
         (word.find('=') == std::string::npos && ends_in_separator(word));
}

// A word that is none of the set's images, the outputs, N=LEVEL.lvl or a folder: say what it is
// not, and why it is no folder.
[[noreturn]] void refuse_stray(Run& run, const std::string& word) {
  // Callers have already tried names_folder on this word, so if something is found under the name
  // it is a file.
  const files::Located found = files::locate_file(word);
  const std::string why =
      found.found ? "a file, not a folder" : files::not_located_reason(found, word);
  run.usage("pack", "'" + word + "' is not N=LEVEL.lvl, nor a folder of level files (" + why + ")");
}

PackArguments pack_arguments(Run& run, const Options& options) {
  std::vector<std::string> positional;
  std::vector<std::string> folders;
  PackArguments given;
  for (const std::string& word : options.operands) {
    // The first four plain words are images or outputs whatever they look like, so an image whose
    // name holds an = is not mistaken for a replacement. After that the folder test comes before
    // the = test, which lets an existing folder named "a=b" count as a folder.
    if (positional.size() >= 4 && names_folder(word))
      folders.push_back(word);
    else if (word.find('=') != std::string::npos && positional.size() >= 4)
      given.named.push_back(parse_replacement(run, word));
    else
      positional.push_back(word);
  }
  // Four words are a 10A/10B pair with its outputs, six add 5A 5B. With five, the fifth (index 4)
  // is the stray one; with seven or more, it is the seventh (index 6).
  if (positional.size() == 5 || positional.size() > 6)
    refuse_stray(run, positional[positional.size() == 5 ? 4 : 6]);
  // At least four words are also what makes the split at size() - 2 below valid.
  if (positional.size() < 4 || (given.named.empty() && folders.empty()))
    run.usage("pack",
              "pack needs 10A 10B [5A 5B] NEW10A NEW10B and at least one N=LEVEL.lvl or FOLDER");
  // The last two words are the outputs: four words leave two images, six leave four.
  const auto images_end = positional.begin() + static_cast<long>(positional.size() - 2);
  given.set_names.assign(positional.begin(), images_end);
  given.outputs.assign(images_end, positional.end());
  // Appended last, so that NEW5A and NEW5B become outputs[2] and outputs[3].
  given.outputs.insert(given.outputs.end(), options.slot_outputs.begin(),
                       options.slot_outputs.end());
  // Folders are opened only when the words themselves make sense, so a usage error is reported
  // before any trouble with a folder.
  for (const std::string& folder : folders) {
    for (Named& level : folder_levels(run, folder))
      given.named.push_back(std::move(level));
  }
  return given;
}

// Each maze once and in range, and no output over an input or standard output.
void check_pack_arguments(Run& run, const PackArguments& given) {
  // Each entry is compared with those before it, whatever their source: 42=a.lvl together with a
  // folder that holds maze_042.lvl is refused as given twice.
  for (auto last = given.named.begin(); last != given.named.end(); ++last) {
    if (last->maze < 1 || last->maze > rom::kMazeCount)
      run.usage("pack", "maze " + std::to_string(last->maze) + " is not 1 to 117");
    for (auto other = given.named.begin(); other != last; ++other) {
      if (other->maze == last->maze)
        run.usage("pack", "maze " + std::to_string(last->maze) + " is given twice");
    }
  }
  for (const std::string& output : given.outputs)
    run.refuse_standard_output("pack", output, "NEW10A, NEW10B, NEW5A and NEW5B");
  // Level files count as inputs too, so an output may not overwrite one. With --replace there are
  // no outputs in the list, which is why writing over the set's own archive is not refused here.
  std::vector<std::string> inputs = given.set_names;
  for (const Named& n : given.named)
    inputs.push_back(n.path);
  run.check_outputs("pack", inputs, given.outputs);
}

std::vector<packer::Replacement> read_replacements(Run& run, const std::vector<Named>& named) {
  std::vector<packer::Replacement> replacements;
  for (const Named& n : named) {
    const rom::Bytes bytes = run.read(n.path);
    // Only a wrong size ends the run at this point, before the bytes are parsed as a level.
    const auto accepted = rom::accept_level_file(bytes);
    // A cell above 63 is left to the packer, whose refusal names the maze as well.
    if (!accepted && accepted.error().kind == rom::LevelFault::Kind::kSize)
      run.fail(kExitBadInput, input_name(n.path) + ": " + accepted.error().text());
    replacements.push_back({n.maze, level::parse_level(rom::level_file_of(bytes).bytes)});
  }
  return replacements;
}

// The way out of a maze in 5A/5B, as the command line gives it.
std::string maze_pair_remedy(packer::MazePairBlock block, bool archive) {
  // The result is glued to the packer's message, so each text brings its own opening, such as "
  // (", "; " or ": ". Archives have their own wording because --slots takes no names there.
  if (archive) {
    switch (block) {
      case packer::MazePairBlock::kNoMazeImages:
        return " (an archive with 5A and 5B, with --slots), or pack into the 10A/10B that "
               "CHIP_MAKE started from";
      case packer::MazePairBlock::kNoSlotStarts:
        return "";
      case packer::MazePairBlock::kSlotsNotAllowed:
        return "; give --slots to replace it in its slot";
      case packer::MazePairBlock::kNewImagesLoseIt:
        return ": give an archive with the set's 5A and 5B";
    }
  }
  switch (block) {
    case packer::MazePairBlock::kNoMazeImages:
      return " (10A 10B 5A 5B, with --slots NEW5A NEW5B), or pack into the 10A/10B that "
             "CHIP_MAKE started from";
    case packer::MazePairBlock::kNoSlotStarts:
      return "";
    case packer::MazePairBlock::kSlotsNotAllowed:
      return "; give --slots NEW5A NEW5B to replace it in its slot";
    case packer::MazePairBlock::kNewImagesLoseIt:
      return ": give the set's 5A and 5B images with --slots";
  }
  // Reached only by a value that none of the cases names; the remedy is then left out.
  return "";
}

// The advice, one sentence a line, a bank without room pointed at --slots when it was not given.
std::string pack_advice(const packer::PackFailure& failure, bool archive) {
  std::string text;
  for (const std::string& line : packer::advice_lines(failure)) {
    text += (text.empty() ? "" : "\n") + line;
    // The hint is joined on before the full stop that is added below, so the packer's advice lines
    // have to come without one.
    if (failure.problem == packer::PackProblem::kNoRoom && !failure.slots_allowed) {
      text += archive ? ", or give --slots to put what does not fit into a 5A/5B slot"
                      : ", or give --slots NEW5A NEW5B to put what does not fit into a 5A/5B slot";
    }
    text += ".";
  }
  return text;
}

// Turns a packer failure into an exit status and a message: wrong maze numbers are usage errors,
// faults in a level or image are bad input, and lack of space has a status of its own. Since it
// never returns, callers may use the result's value straight after it.
[[noreturn]] void refuse_pack(Run& run, const packer::PackFailure& failure,
                              const PackArguments& given, bool archive = false) {
  switch (failure.problem) {
    case packer::PackProblem::kMazeNumber:
    case packer::PackProblem::kRepeatedMaze:
      run.usage("pack", failure.message);
    case packer::PackProblem::kNotATile:
    case packer::PackProblem::kInMazePair:
    case packer::PackProblem::kEntryInRecord: {
      std::string file;
      // A cell that is no tile is the fault of a level file, so that file is named; the other two
      // problems lie in the set, so its images are.
      if (failure.problem == packer::PackProblem::kNotATile) {
        // The search must succeed, as its result is used unchecked. It does as long as
        // failure.maze is a maze of given.named, from which read_replacements makes exactly one
        // replacement per entry.
        auto level = std::find_if(given.named.begin(), given.named.end(),
                                  [&](const Named& n) { return n.maze == failure.maze; });
        file = input_name(level->path);
      } else {
        std::vector<std::string> images;
        for (const std::string& name : given.set_names)
          images.push_back(input_name(name));
        file = and_list(images);
      }
      const std::string remedy = failure.blocked ? maze_pair_remedy(*failure.blocked, archive) : "";
      run.fail(kExitBadInput, file + ": " + failure.message + remedy + "; nothing written");
    }
    case packer::PackProblem::kNoRoom:
    case packer::PackProblem::kNoSlot:
      run.fail(kExitNoRoom,
               failure.message + "; nothing written\n" + pack_advice(failure, archive));
  }
  // Keeps the promise not to return, even for a problem that no case above names.
  run.fail(kExitNoRoom, failure.message);
}

// Each changed maze's record or slot, each record moved, then each bank touched.
void print_packing(std::ostream& out, const packer::PackedSet& packed) {
  for (const packer::PackedMaze& maze : packed.mazes) {
    // Unchanged mazes get no line of their own; they are counted together near the end.
    if (maze.unchanged)
      continue;
    out << "maze " << maze.maze << ": ";
    // A maze in a slot has no record in a bank, so its slot and entry are shown in place of a
    // stream length and record.
    if (maze.slot) {
      out << "in 5A/5B slot " << *maze.slot << ", its 992 cells as CHIP_MAKE stores them, entry "
          << rom::hex_digits(maze.entry, 8) << '\n';
      continue;
    }
    out << plural(maze.stream_bytes, "stream byte", "stream bytes") << ", its record at 0x"
        << rom::hex_digits(maze.record, 4) << ", entry " << rom::hex_digits(maze.entry, 8) << '\n';
  }
  for (const std::string& line : packer::moved_lines(packed))
    out << line << '\n';
  for (const packer::BankSpace& space : packed.banks) {
    out << "bank 0x" << rom::hex_digits(space.bank.base, 4) << " (mazes " << space.bank.first_maze
        << " to " << space.bank.last_maze << "): " << space.used << " bytes used, " << space.free()
        << " free";
    // These mazes were not asked for: the packer re-encoded them to make room. Their gains are
    // added up, so 12 and 5 bytes show as "freeing 17 bytes".
    if (!space.reencoded.empty()) {
      std::vector<std::string> numbers;
      std::size_t gain = 0;
      for (const packer::ReencodedMaze& maze : space.reencoded) {
        numbers.push_back(std::to_string(maze.maze));
        gain += maze.gain();
      }
      out << "; unchanged " << (numbers.size() == 1 ? "maze " : "mazes ") << and_list(numbers)
          << " re-encoded, freeing " << plural(gain, "byte", "bytes");
    }
    out << '\n';
  }
  const auto unchanged = static_cast<std::size_t>(std::count_if(
      packed.mazes.begin(), packed.mazes.end(), [](const auto& m) { return m.unchanged; }));
  if (unchanged > 0) {
    out << plural(unchanged, "maze", "mazes")
        << " unchanged: " << (unchanged == 1 ? "its record and entry" : "their records and entries")
        << " kept\n";
  }
  // Asked of the packed set as a whole, and printed after the count of unchanged mazes, not in
  // place of it.
  if (!packed.changed())
    out << "nothing changed\n";
}

// pack SET.zip NEW.zip N=LEVEL.lvl... [FOLDER/] [--slots] [--replace]: what the command line
// names, NEW.zip absent with --replace.
PackArguments archive_pack_arguments(Run& run, const Options& options) {
  PackArguments given;
  std::vector<std::string> positional;
  std::vector<std::string> folders;
  for (const std::string& word : options.operands) {
    // Only the first word is positional without question. From the second on, a folder or a word
    // with = is a source of levels, so NEW.zip may stand before or after them, as in "SET.zip
    // 42=a.lvl NEW.zip".
    if (!positional.empty() && names_folder(word))
      folders.push_back(word);
    else if (word.find('=') != std::string::npos && !positional.empty())
      given.named.push_back(parse_replacement(run, word));
    else
      positional.push_back(word);
  }
  // With --replace the archive is its own output, so a second plain word is already a stray one.
  const std::size_t wanted = options.replace ? 1 : 2;
  if (positional.size() > wanted)
    refuse_stray(run, positional[wanted]);
  if (positional.size() < wanted || (given.named.empty() && folders.empty())) {
    run.usage("pack", options.replace
                          ? "pack --replace needs SET.zip and at least one N=LEVEL.lvl or FOLDER"
                          : "pack needs SET.zip NEW.zip and at least one N=LEVEL.lvl or FOLDER");
  }
  // The new 5A and 5B go into the archive as members, so file names for them would have no use.
  if (!options.slot_outputs.empty())
    run.usage("pack", "with an archive as output, --slots takes no names");
  given.set_names = {positional[0]};
  // Left empty with --replace; archive_outputs then writes to set_names[0].
  if (!options.replace)
    given.outputs = {positional[1]};
  for (const std::string& folder : folders) {
    for (Named& level : folder_levels(run, folder))
      given.named.push_back(std::move(level));
  }
  return given;
}

// The archive written, and with --replace the old one kept beside it unless one is kept already.
std::vector<files::OutputFile> archive_outputs(const PackArguments& given, bool replace,
                                               const rom::Bytes& old_archive,
                                               const rom::Bytes& archive, std::string& kept) {
  if (!replace)
    return {{given.outputs[0], archive}};
  // The archive goes first, since the caller reports outputs[0] as the file written.
  std::vector<files::OutputFile> outputs{{given.set_names[0], archive}};
  // kept tells the caller what to print: the name of the backup, or nothing when none is made.
  kept = given.set_names[0] + ".orig";
  // An existing .orig is never overwritten, so after several runs with --replace it still holds
  // the archive from before the first of them.
  if (files::locate_file(kept).found)
    kept.clear();
  else
    outputs.push_back({kept, old_archive});
  return outputs;
}

int run_pack_archive(Run& run, const Options& options) {
  const PackArguments given = archive_pack_arguments(run, options);
  // Comes before the archive is read, so a repeated maze or a clash of names is reported without
  // opening it.
  check_pack_arguments(run, given);
  const ArchiveInput input = read_archive_set(run, given.set_names[0], options);
  const std::vector<packer::Replacement> replacements = read_replacements(run, given.named);
  // An archive gets 5A/5B members only when a slot is used, as the page's Store gives them.
  const auto slots = options.slots ? packer::SlotUse::kWhenNeeded : packer::SlotUse::kNever;
  packer::ChipsResult result = packer::pack(input.set.opened.set, replacements, slots);
  if (!result)
    refuse_pack(run, result.error(), given, true);
  const packer::PackedChips& chips = result.value();
  // 10A and 10B are always handed over, even when their bytes are the same as before; 5A and 5B
  // only when the packer made new ones.
  std::vector<rom::ChipChange> changes{{rom::Chip::k10A, chips.a10}, {rom::Chip::k10B, chips.b10}};
  if (chips.maze_chips) {
    changes.push_back({rom::Chip::k5A, (*chips.maze_chips)[0]});
    changes.push_back({rom::Chip::k5B, (*chips.maze_chips)[1]});
  }
  // Built from the old archive's bytes together with the changes, so that members not involved can
  // be carried over.
  const rom::Bytes archive = rom::write_archive_set(input.bytes, input.set, changes);
  std::string kept;
  // Prepared in a dry run too, which is harmless: it only looks whether a .orig exists and writes
  // nothing.
  const auto outputs = archive_outputs(given, options.replace, input.bytes, archive, kept);
  // The new archive and the backup go to one call of run.write, not to two separate writes.
  if (!options.dry_run)
    run.write(outputs);
  print_packing(run.out, chips.packed);
  if (options.dry_run) {
    run.out << "--dry-run: nothing written\n";
  } else {
    // Comparing whole archives shows whether the pack had any effect on the file: equal bytes add
    // "as it was".
    run.out << outputs[0].path << " written" << (archive == input.bytes ? ", as it was" : "");
    run.out << (kept.empty() ? "" : "; the old archive kept as " + kept) << '\n';
  }
  return kExitOk;
}

int run_pack(Run& run, const Options& options) {
  // Decided before the option checks below, because --replace and a bare --slots are errors for
  // loose images but valid for an archive.
  if (!options.operands.empty() && names_archive(options.operands[0]))
    return run_pack_archive(run, options);
  if (options.replace)
    run.usage("pack", "--replace needs a SET.zip to write over");
  // Loose images need names for the new 5A and 5B files; without this check a bare --slots would
  // be taken below as no use of slots.
  if (options.slots && options.slot_outputs.empty())
    run.usage("pack", "--slots needs NEW5A NEW5B, once");
  const PackArguments given = pack_arguments(run, options);
  check_pack_arguments(run, given);
  const rom::RomSet set = read_rom_set(run, given.set_names);
  const std::vector<packer::Replacement> replacements = read_replacements(run, given.named);

  // The output names stand for the option here, unlike in run_pack_archive, which has none and
  // goes by options.slots.
  const auto slots =
      options.slot_outputs.empty() ? packer::SlotUse::kNever : packer::SlotUse::kAllowed;
  packer::ChipsResult result = packer::pack(set, replacements, slots);
  if (!result)
    refuse_pack(run, result.error(), given);
  const packer::PackedChips& chips = result.value();

  if (!options.dry_run) {
    const std::vector<std::string>& outputs = given.outputs;
    std::vector<files::OutputFile> files{{outputs[0], chips.a10}, {outputs[1], chips.b10}};
    // outputs[2] and outputs[3] exist only when --slots gave names, so this relies on the packer
    // making no maze chips under SlotUse::kNever.
    if (chips.maze_chips) {
      files.push_back({outputs[2], (*chips.maze_chips)[0]});
      files.push_back({outputs[3], (*chips.maze_chips)[1]});
    }
    // All images are passed in a single call, after packing has succeeded for every level.
    run.write(files);
  }
  // The report is the same with and without --dry-run; only the closing line differs.
  print_packing(run.out, chips.packed);
  if (options.dry_run)
    run.out << "--dry-run: nothing written\n";
  else
    run.out << and_list(given.outputs) << " written\n";
  return kExitOk;
}

}  // namespace

// Limits such as 1 to 117 and 1003 bytes, and the numeric exit statuses, are written out in this
// text, so a change to the checks above has to be carried over by hand.
const Command kPackCommand{
    "pack",
    false,
    run_pack,
    "pack 10A 10B [5A 5B] NEW10A NEW10B N=LEVEL.lvl... [FOLDER] [--slots NEW5A NEW5B]\tlevels "
    "compressed in place of mazes N\n"
    "pack SET.zip NEW.zip N=LEVEL.lvl... [FOLDER] [--slots] [--replace] [--as ROLE=MEMBER]\t"
    "the same, from a zip archive to a new one\n",
    "Usage: CHIP_CHECK pack 10A 10B [5A 5B] NEW10A NEW10B N=LEVEL.lvl... [FOLDER]\n"
    "                       [--slots NEW5A NEW5B] [--dry-run]\n"
    "       CHIP_CHECK pack SET.zip NEW.zip N=LEVEL.lvl... [FOLDER] [--slots] [--dry-run]\n"
    "                       [--as ROLE=MEMBER]...\n"
    "       CHIP_CHECK pack SET.zip --replace N=LEVEL.lvl... [FOLDER] [--slots] [--dry-run]\n"
    "Stores each level, compressed by the suite's encoder, in place of maze N (1 to 117) of\n"
    "the ROM set, in N's own bank of 10A/10B, and writes the new pair as NEW10A and NEW10B.\n"
    "A FOLDER (an existing one, with or without a / at its end) gives every maze_NNN.lvl\n"
    "in it, as extract names them, as replacement NNN; any other file in it is an error.\n"
    "A level that is what the set already reads for N (header bytes 0 to 6 and every cell)\n"
    "changes nothing: its record and entry stay. Otherwise the only bytes that change are\n"
    "those of the records of the mazes replaced (their header and the stream bytes decoding\n"
    "read) that no other maze's record also covers, and bits 0 to 11 of their directory\n"
    "entries. A replaced maze whose record is garbled gives no space. A new record is the\n"
    "level's header bytes 0 to 6, the encoder's pattern table (bytes 7 to 10), then its\n"
    "stream. When the new records of a bank do not fit, unchanged mazes of that bank are\n"
    "re-encoded with their own pattern table, largest gain first and only as many as needed,\n"
    "where that is shorter (their records and entries' bits 0 to 11 change; they read back\n"
    "exactly as before); garbled records and records that others overlap are never touched.\n"
    "When they still do not fit, unchanged records of the bank are moved whole, their bytes\n"
    "as they are and their entries' bits 0 to 11 changed, so that its free bytes join: the\n"
    "fewest bytes moved, and never a garbled record, one another record shares or reads the\n"
    "entry of, or one that runs past its bank.\n"
    "With --slots, a level that still does not fit goes to a free 5A/5B slot (one no entry\n"
    "points into) as CHIP_MAKE stores it, its whole entry pointing there, and the new 5A/5B\n"
    "images are written as NEW5A and NEW5B: from the 5A and 5B given, whose mazes stay, or\n"
    "erased (0xFF) without them. A maze already in a slot is replaced there.\n"
    "Every packed maze reads back as its level, every other maze as before.\n"
    "From a zip archive SET.zip (known by its bytes, whatever its name) the set's chips are\n"
    "its members that names or content tell (standard error says which member took each role\n"
    "and why; --as 10A=MEMBER chooses one, for any role), and NEW.zip is the archive again:\n"
    "every member that did not change copied as it was, the changed chips stored in their\n"
    "members' places. --slots then takes no names: the new 5A and 5B replace the archive's or\n"
    "are added, named after the 10A member. A pack that changes nothing writes SET.zip as it\n"
    "was. --replace writes over SET.zip itself, keeping the old one as SET.zip.orig unless\n"
    "that exists.\n"
    "Prints each changed maze's stream length and record (or slot), each record moved\n"
    "(\"maze 17: moved 0x7A40 -> 0x7B12, unchanged\"), and for each bank touched the bytes\n"
    "used and free and the mazes re-encoded. --dry-run prints the same and writes nothing.\n"
    "Exit status 0; 2 for a word that is neither N=LEVEL.lvl nor a folder, a maze number\n"
    "outside 1 to 117, one given twice, or an output that names an input; 3 when an image\n"
    "cannot be read or has the wrong size, a level file is not 1003 bytes or holds a cell\n"
    "above 63, a folder holds other files, or a maze's entry points into 5A/5B where it\n"
    "cannot be replaced or lies in another maze's record (which would change with it); 4 when\n"
    "an output cannot be written; 6 when the levels of a bank do not fit (the message names\n"
    "the bank, the bytes needed and free, and what would help), or more mazes need a slot\n"
    "than are free. For an archive, 3 also when it is damaged or a role is unclear (the\n"
    "candidates are listed: choose with --as).\n",
    true,
    true,
    true,
    true};

}  // namespace chip_check
