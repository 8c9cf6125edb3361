#include "chip_check/chip_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "chip_check/bps.h"
#include "chip_check/checksums.h"
#include "chip_check/image_report.h"
#include "chip_check/lint.h"
#include "chip_check/maze_survey.h"
#include "chip_check/picture.h"
#include "chip_check/png.h"
#include "level_editor/core/tile_pictures.h"
#include "maze_builder/maze_rom_image.h"
#include "rom_common/console.h"
#include "rom_common/file_io.h"
#include "rom_common/level_reader.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "rom_common/safe_writer.h"

namespace chip_check {

namespace {

constexpr std::string_view kProgram = "CHIP_CHECK";

constexpr std::string_view kMainHelp =
    "Usage: CHIP_CHECK COMMAND ARGS...\n"
    "Checks, compares, draws and patches Dunmarrow ROM chip images and level files.\n"
    "\n"
    "Commands:\n"
    "  info FILE...                         size, EPROM type, CRC32, SHA-1 and sums of images\n"
    "  mazes 10A 10B | mazes 5A 5B          the maze directory or the maze slots of a pair\n"
    "  diff OLD NEW                         the bytes in which two images differ\n"
    "  lint LEVEL.lvl...                    warnings to read before burning a maze\n"
    "  render LEVEL.lvl OUT.png [--scale N] a picture of a level\n"
    "  render 10A 10B OUTDIR [--scale N]    pictures of all 117 mazes and a contact sheet\n"
    "  bps create ORIGINAL MODIFIED PATCH   a BPS patch that turns ORIGINAL into MODIFIED\n"
    "  bps apply ORIGINAL PATCH OUTPUT      ORIGINAL with a BPS patch applied\n"
    "\n"
    "'CHIP_CHECK COMMAND --help' describes one command. Results go to standard output,\n"
    "errors to standard error. Put -- before a file name that begins with a dash.\n"
    "\n"
    "Exit status:\n"
    "  0  done: no differences, no warnings\n"
    "  1  differences or warnings found (diff, lint, mazes)\n"
    "  2  the command line is wrong\n"
    "  3  an input is missing, cannot be read, or is not what the command needs\n"
    "  4  an output cannot be written\n"
    "  5  a patch was refused: a wrong original, or a damaged or truncated patch\n"
    "Nothing is written when the exit status is 2 to 5.\n";

struct Options {
  std::vector<std::string> operands;
  int scale = 1;
  bool help = false;
};

struct Stop {
  int exit_code;
};

// One run of a command: its streams, the one place where failures become messages, and the
// file access.
class Run {
 public:
  Run(std::ostream& out, std::ostream& err) : out(out), err_(err) {}

  std::ostream& out;

  [[noreturn]] void fail(int exit_code, const std::string& message) {
    complain(message);
    throw Stop{exit_code};
  }

  void complain(const std::string& message) { err_ << kProgram << ": " << message << '\n'; }

  [[noreturn]] void usage(std::string_view command, const std::string& message) {
    err_ << kProgram << ": " << message << "\nTry 'CHIP_CHECK " << command
         << (command.empty() ? "" : " ") << "--help'.\n";
    throw Stop{kExitUsage};
  }

  // The whole file, or a message naming it and what went wrong.
  std::optional<rom::Bytes> try_read(const std::string& path) {
    rom::Located located = rom::locate_file(path);
    if (!located.found) {
      complain(path + ": not found");
      return std::nullopt;
    }
    if (located.size > kMaxInputSize) {
      complain(path + ": " + std::to_string(located.size) + " bytes; this tool reads files of " +
               std::to_string(kMaxInputSize) + " bytes at most");
      return std::nullopt;
    }
    auto read = rom::read_whole_file(path, kMaxInputSize, located.size);
    if (!read) {
      complain(path + ": cannot read: " + read.error().reason());
      return std::nullopt;
    }
    return std::move(read.value());
  }

  rom::LevelFileRead read_level(const std::string& path) {
    if (!rom::locate_file(path).found)
      fail(kExitCannotRead, path + ": not found");
    auto read = rom::read_level_file(path);
    if (!read)
      fail(kExitCannotRead, path + ": cannot read: " + read.error().reason());
    return read.value();
  }

  rom::Bytes read(const std::string& path) {
    auto bytes = try_read(path);
    if (!bytes)
      throw Stop{kExitCannotRead};
    return std::move(*bytes);
  }

  // Refuses, before anything is written, an output that names an input or (unless the names
  // are distinct by making) another output.
  void check_outputs(std::string_view command, std::span<const std::string> inputs,
                     std::span<const std::string> outputs, bool distinct_names = false) {
    if (auto clash = rom::find_clash(inputs, outputs, !distinct_names)) {
      usage(command, clash->other_is_input
                         ? "the output " + clash->output + " names the input " + clash->other +
                               "; choose another name"
                         : "two outputs name one file: " + clash->other + " and " + clash->output);
    }
  }

  void write(std::span<const rom::OutputFile> outputs) {
    if (auto failed = rom::write_files(outputs)) {
      fail(kExitCannotWrite, failed->path + ": cannot write: " + failed->reason());
    }
  }

 private:
  std::ostream& err_;
};

std::string format(const char* pattern, auto... values) {
  char buffer[160];
  int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
  return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, 159)));
}

std::string hex_bytes(std::span<const std::uint8_t> bytes, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < std::min(shown, bytes.size()); ++i) {
    if (i)
      text += ' ';
    text += format("%02x", bytes[i]);
  }
  if (bytes.size() > shown)
    text += " ...";
  return text;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// ---- info

std::string eprom_text(std::uint64_t size) {
  EpromFit fit = eprom_for(size);
  if (size == 0)
    return "none: the file is empty";
  if (fit.exact)
    return std::string(fit.eprom->name);
  if (fit.eprom) {
    return "none fits exactly; the smallest that holds it is the " + std::string(fit.eprom->name) +
           " (" + std::to_string(fit.eprom->size) + " bytes)";
  }
  const Eprom& largest = std::end(kEproms)[-1];
  return "none: larger than the " + std::string(largest.name) + " (" +
         std::to_string(largest.size) + " bytes)";
}

int run_info(Run& run, const Options& options) {
  if (options.operands.empty())
    run.usage("info", "info needs at least one FILE");
  bool unreadable = false;
  bool first = true;
  for (const std::string& path : options.operands) {
    auto bytes = run.try_read(path);
    if (!bytes) {
      unreadable = true;
      continue;
    }
    run.out << (first ? "" : "\n") << path << ": " << plural(bytes->size(), "byte", "bytes")
            << '\n';
    first = false;
    run.out << "  EPROM   " << eprom_text(bytes->size()) << '\n'
            << "  CRC32   " << crc32_hex(crc32(*bytes)) << '\n'
            << "  SHA-1   " << digest_hex(sha1(*bytes)) << '\n'
            << "  sum8    " << format("0x%02x", sum8(*bytes)) << '\n'
            << "  sum16   " << format("0x%04x", sum16(*bytes)) << '\n';
    if (bytes->size() == 2 * rom::kMazeChipSize) {
      run.out << "  halves  "
              << (halves_equal(*bytes)
                      ? "equal: one 16384-byte image written twice, as CHIP_MAKE writes 5A and 5B"
                      : "differ: not a 5A/5B image as CHIP_MAKE writes it")
              << '\n';
    }
  }
  return unreadable ? kExitCannotRead : kExitOk;
}

// ---- mazes

struct Pair {
  rom::RomPair image;
  bool program;  // 10A/10B; otherwise 5A/5B
};

// Reads a pair and tells its kind by the chip sizes: 16384 bytes each is a 10A/10B pair,
// 32768 bytes each with equal halves a 5A/5B pair as CHIP_MAKE writes it.
Pair read_maze_pair(Run& run, const std::string& name_a, const std::string& name_b,
                    bool program_only) {
  rom::Bytes a = run.read(name_a);
  rom::Bytes b = run.read(name_b);
  const std::string kinds = program_only ? "a 10A/10B image has 16384"
                                         : "a 10A/10B image has 16384 and a 5A/5B image 32768";
  for (const auto* chip : {&a, &b}) {
    const std::string& name = chip == &a ? name_a : name_b;
    bool known = chip->size() == rom::kProgramChipSize ||
                 (!program_only && chip->size() == 2 * rom::kMazeChipSize);
    if (!known) {
      run.fail(kExitCannotRead, name + ": " + std::to_string(chip->size()) + " bytes; " + kinds);
    }
  }
  if (a.size() != b.size()) {
    run.fail(kExitCannotRead, name_a + " has " + std::to_string(a.size()) + " bytes and " + name_b +
                                  " " + std::to_string(b.size()) +
                                  "; the two images of a pair have one size");
  }
  if (a.size() == rom::kProgramChipSize)
    return {rom::RomPair::from_chips(a, b), true};
  for (const auto* chip : {&a, &b}) {
    if (!halves_equal(*chip)) {
      run.fail(kExitCannotRead,
               (chip == &a ? name_a : name_b) +
                   ": 32768 bytes whose halves differ; a 5A/5B image as CHIP_MAKE writes it "
                   "holds its 16384 bytes twice");
    }
  }
  auto half = static_cast<std::ptrdiff_t>(rom::kMazeChipSize);
  rom::Bytes low_a(a.begin(), a.begin() + half);
  rom::Bytes low_b(b.begin(), b.begin() + half);
  return {rom::RomPair::from_chips(low_a, low_b), false};
}

int report_directory(Run& run, const rom::RomPair& pair) {
  run.out << "maze  entry     bank    record  stream  verdict\n";
  std::size_t clean = 0;
  std::size_t garbled = 0;
  std::size_t elsewhere = 0;
  for (const DecodedMaze& maze : decode_all_mazes(pair)) {
    std::string verdict(rom::verdict_line(maze.result));
    verdict.pop_back();
    run.out << format("%4d  %08x  0x%04x  0x%04zx  %6zu  ", maze.maze, maze.entry, maze.bank_base,
                      maze.record, maze.result.bytes_read)
            << verdict;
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
    run.out << format("%4zu  %08x  ", slot.slot, maze_builder::slot_address(slot.slot));
    if (!slot.filled) {
      run.out << "     -  empty (all 0xff)\n";
      continue;
    }
    ++filled;
    run.out << format("%6zu  ", slot.result.bytes_read);
    if (slot.exact()) {
      run.out << "a record of 992 literal cells, cursor 1024\n";
      continue;
    }
    ++inexact;
    if (slot.first_non_literal) {
      std::uint8_t value = pair.byte(slot.slot * maze_builder::kSlotSize +
                                     rom::kRecordStreamOffset + *slot.first_non_literal);
      run.out << "stream byte " << *slot.first_non_literal << " is " << int{value}
              << ", not a literal cell; ";
    }
    run.out << "decoding ends at cursor " << slot.result.cursor << " after "
            << plural(slot.result.bytes_read, "byte", "bytes") << ", not 1024 after 992\n";
  }
  run.out << maze_builder::kSlotCount << " slots: " << filled << " hold a record";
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

// ---- diff

int run_diff(Run& run, const Options& options) {
  if (options.operands.size() != 2)
    run.usage("diff", "diff needs two files: OLD and NEW");
  const std::string& old_name = options.operands[0];
  const std::string& new_name = options.operands[1];
  rom::Bytes old_image = run.read(old_name);
  rom::Bytes new_image = run.read(new_name);
  ByteDiff diff = diff_bytes(old_image, new_image);
  if (diff.equal()) {
    run.out << old_name << " and " << new_name
            << " are equal: " << plural(old_image.size(), "byte", "bytes") << '\n';
    return kExitOk;
  }

  std::size_t longest = std::max(old_image.size(), new_image.size());
  int digits = 4;
  while (digits < 16 && (longest - 1) >> (4 * digits) != 0) {
    ++digits;
  }
  auto offset = [&](std::size_t at) { return format("0x%0*zx", digits, at); };
  auto span_of = [&](std::size_t first, std::size_t length) {
    return offset(first) + "-" + offset(first + length - 1) + "  " +
           plural(length, "byte ", "bytes");
  };
  constexpr std::size_t kShown = 8;
  for (const DiffRange& range : diff.ranges) {
    auto old_bytes = std::span(old_image).subspan(range.first, range.length);
    auto new_bytes = std::span(new_image).subspan(range.first, range.length);
    run.out << span_of(range.first, range.length) << "  old " << hex_bytes(old_bytes, kShown)
            << "  new " << hex_bytes(new_bytes, kShown) << '\n';
  }
  if (!diff.same_size) {
    bool old_longer = old_image.size() > new_image.size();
    std::size_t common = std::min(old_image.size(), new_image.size());
    run.out << span_of(common, longest - common) << "  only in "
            << (old_longer ? old_name : new_name) << '\n';
  }

  run.out << plural(diff.differing, "byte differs", "bytes differ") << " in "
          << plural(diff.ranges.size(), "range", "ranges");
  if (!diff.same_size) {
    run.out << "; the sizes differ: " << old_name << " has " << old_image.size() << " bytes, "
            << new_name << " " << new_image.size();
  }
  run.out << '\n';
  return kExitFound;
}

// ---- lint

int run_lint(Run& run, const Options& options) {
  if (options.operands.empty())
    run.usage("lint", "lint needs at least one level file");
  bool unreadable = false;
  std::size_t warnings = 0;
  std::size_t files_warned = 0;
  std::size_t files = 0;
  for (const std::string& path : options.operands) {
    auto bytes = run.try_read(path);
    if (!bytes) {
      unreadable = true;
      continue;
    }
    ++files;
    auto found = lint_level(*bytes);
    for (const LintWarning& warning : found) {
      run.out << path << ": " << warning.text << '\n';
    }
    warnings += found.size();
    files_warned += found.empty() ? 0 : 1;
  }
  run.out << plural(warnings, "warning", "warnings") << " in " << files_warned << " of "
          << plural(files, "file", "files") << '\n';
  if (unreadable)
    return kExitCannotRead;
  return warnings ? kExitFound : kExitOk;
}

// ---- render

rom::Bytes png_of(const IndexedImage& image) {
  return encode_png(image, level::tile_palette());
}

int render_level(Run& run, const Options& options) {
  const std::string& level_name = options.operands[0];
  const std::string& png_name = options.operands[1];
  run.check_outputs("render", std::span(&level_name, 1), std::span(&png_name, 1));
  auto read = run.read_level(level_name);
  if (!read.complete()) {
    run.fail(kExitCannotRead,
             level_name + ": " + std::to_string(read.present) + " bytes; a level file has 1003");
  }
  level::Level level = level::parse_level(read.bytes);
  IndexedImage picture = draw_level(level.cells, options.scale);
  rom::Bytes png = png_of(picture);
  const rom::OutputFile output{png_name, png};
  run.write(std::span(&output, 1));
  run.out << png_name << ": " << picture.width << " x " << picture.height << " pixels\n";
  return kExitOk;
}

std::string maze_file_name(int maze) {
  return format("maze_%03d.png", maze);
}

int render_pair(Run& run, const Options& options) {
  const std::vector<std::string> inputs(options.operands.begin(), options.operands.begin() + 2);
  const std::filesystem::path folder = options.operands[2];
  std::vector<std::string> names;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    names.push_back((folder / maze_file_name(maze)).string());
  }
  names.push_back((folder / "contact_sheet.png").string());
  run.check_outputs("render", inputs, names, true);
  Pair pair = read_maze_pair(run, inputs[0], inputs[1], true);
  std::error_code error;
  bool folder_exists = std::filesystem::is_directory(folder, error);
  if (!folder_exists && std::filesystem::exists(folder, error)) {
    run.fail(kExitCannotWrite, folder.string() + ": not a folder");
  }

  std::vector<DecodedMaze> mazes = decode_all_mazes(pair.image);
  std::vector<level::Cells> cells;
  std::vector<rom::Bytes> files;
  for (const DecodedMaze& maze : mazes) {
    cells.push_back(maze.cells);
    files.push_back(png_of(draw_level(maze.cells, options.scale)));
  }
  files.push_back(png_of(draw_contact_sheet(cells, options.scale)));

  if (!folder_exists && (!std::filesystem::create_directory(folder, error) || error)) {
    run.fail(kExitCannotWrite, folder.string() + ": cannot make the folder: " +
                                   (error ? error.message() : "unknown reason"));
  }
  std::vector<rom::OutputFile> outputs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    outputs.push_back({names[i], files[i]});
  }
  if (auto failed = rom::write_files(outputs)) {
    if (!folder_exists)
      std::filesystem::remove(folder, error);  // the folder made for them
    run.fail(kExitCannotWrite, failed->path + ": cannot write: " + failed->reason());
  }
  run.out << folder.string() << ": " << rom::kMazeCount << " mazes and contact_sheet.png\n";
  return kExitOk;
}

int run_render(Run& run, const Options& options) {
  if (options.operands.size() == 2)
    return render_level(run, options);
  if (options.operands.size() == 3)
    return render_pair(run, options);
  run.usage("render", "render needs LEVEL.lvl OUT.png, or 10A 10B OUTDIR");
}

// ---- bps

int bps_create(Run& run, const std::vector<std::string>& names) {
  const std::string& patch_name = names[2];
  run.check_outputs("bps", std::span(names).first(2), std::span(&patch_name, 1));
  rom::Bytes original = run.read(names[0]);
  rom::Bytes modified = run.read(names[1]);
  rom::Bytes patch = create_bps(original, modified);
  const rom::OutputFile output{patch_name, patch};
  run.write(std::span(&output, 1));
  run.out << patch_name << ": " << plural(patch.size(), "byte", "bytes") << "; turns " << names[0]
          << " (CRC32 " << crc32_hex(crc32(original)) << ") into " << names[1] << " (CRC32 "
          << crc32_hex(crc32(modified)) << ")\n";
  return kExitOk;
}

int bps_apply(Run& run, const std::vector<std::string>& names) {
  const std::string& output_name = names[2];
  run.check_outputs("bps", std::span(names).first(2), std::span(&output_name, 1));
  rom::Bytes original = run.read(names[0]);
  rom::Bytes patch = run.read(names[1]);
  auto applied = apply_bps(original, patch);
  if (auto* failed = std::get_if<BpsFailure>(&applied)) {
    const std::string& blamed = blames_source(failed->problem) ? names[0] : names[1];
    run.fail(kExitPatchRefused, blamed + ": " + describe(*failed) + "; nothing written");
  }
  const rom::Bytes& target = std::get<rom::Bytes>(applied);
  const rom::OutputFile output{output_name, target};
  run.write(std::span(&output, 1));
  run.out << output_name << ": " << plural(target.size(), "byte", "bytes") << ", CRC32 "
          << crc32_hex(crc32(target)) << '\n';
  return kExitOk;
}

int run_bps(Run& run, const Options& options) {
  const auto& words = options.operands;
  if (words.empty() || (words[0] != "create" && words[0] != "apply")) {
    run.usage("bps", "bps needs 'create' or 'apply'");
  }
  std::vector<std::string> names(words.begin() + 1, words.end());
  if (names.size() != 3) {
    run.usage("bps", words[0] == "create" ? "bps create needs ORIGINAL MODIFIED PATCH"
                                          : "bps apply needs ORIGINAL PATCH OUTPUT");
  }
  return words[0] == "create" ? bps_create(run, names) : bps_apply(run, names);
}

// ---- the command line

struct Command {
  std::string_view name;
  bool takes_scale;
  int (*run)(Run&, const Options&);
  std::string_view help;
};

const std::array<Command, 6> kCommands = {{
    {"info", false, run_info,
     "Usage: CHIP_CHECK info FILE...\n"
     "For each chip image: its size; the EPROM that size needs (27C128 for 16384 bytes,\n"
     "27C256 for 32768; for other sizes, the smallest that holds it); its CRC32 and SHA-1 in\n"
     "lower-case hex, as emulators print them; the sum of its bytes modulo 256 (sum8) and\n"
     "modulo 65536 (sum16), as EPROM programmers show them; and for a 32768-byte image,\n"
     "whether its halves are equal, as in a 5A/5B image written by CHIP_MAKE.\n"
     "Exit status 0, or 3 when a file cannot be read (the others are still reported).\n"},
    {"mazes", false, run_mazes,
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
     "does not decode exactly; 3 when the pair cannot be read or is of neither kind.\n"},
    {"diff", false, run_diff,
     "Usage: CHIP_CHECK diff OLD NEW\n"
     "The bytes in which two files differ, as ranges of offsets (hex, from 0) with their old\n"
     "and new values (the first 8 of a longer range), the bytes only the longer file has,\n"
     "and a summary line.\n"
     "Exit status 0 when the files are equal, 1 when they differ, 3 when one cannot be read.\n"},
    {"lint", false, run_lint,
     "Usage: CHIP_CHECK lint LEVEL.lvl...\n"
     "Warnings to read before burning a level: a file that is not exactly 1003 bytes; a cell\n"
     "above 63, which the maze stream would read as a run code; no \"Must Have A Start\"\n"
     "tile (15); no \"Must Have An Exit\" tile (16); a \"Do Not Use\" tile (61); a dragon\n"
     "(60) that lacks its 2 x 2 area: the cells right of it, above it and above right must\n"
     "be floor and inside the maze. Cells are named by maze row (1 to 31; row 0 is the top\n"
     "wall) and column (0 to 31). Each warning is one line that begins with the file name.\n"
     "Exit status 0 when there is no warning, 1 when there is any, 3 when a file cannot be\n"
     "read (the others are still checked).\n"},
    {"render", true, run_render,
     "Usage: CHIP_CHECK render LEVEL.lvl OUT.png [--scale N]\n"
     "       CHIP_CHECK render 10A 10B OUTDIR [--scale N]\n"
     "A PNG picture of a level as the maze editor shows it: the top wall row as a black bar,\n"
     "then 31 rows of 32 tile pictures of 16 x 16 pixels (512 x 512 pixels in all), each\n"
     "pixel drawn as an N x N square (N from 1 to 8; 1 when not given). A cell above 63 is\n"
     "drawn as floor, as the editor loads it.\n"
     "For a 10A/10B pair: the 117 mazes as CHIP_DIG decodes them, OUTDIR/maze_001.png to\n"
     "maze_117.png, and OUTDIR/contact_sheet.png with all of them at a quarter of their size,\n"
     "11 to a row under their numbers. OUTDIR is made when it does not exist. All files are\n"
     "written, or none.\n"
     "Exit status 0; 3 when an input cannot be read or has the wrong size; 4 when an output\n"
     "cannot be written.\n"},
    {"bps", false, run_bps,
     "Usage: CHIP_CHECK bps create ORIGINAL MODIFIED PATCH.bps\n"
     "       CHIP_CHECK bps apply ORIGINAL PATCH.bps OUTPUT\n"
     "Patches in the BPS format, to share a maze set or a hero tweak without sharing the\n"
     "game's ROMs. create writes a compact patch that turns ORIGINAL into MODIFIED. apply\n"
     "writes ORIGINAL with the patch applied to OUTPUT, after checking the whole patch and\n"
     "the three CRC32s it carries: it refuses an original that is not the one the patch was\n"
     "made for (saying which CRC32 it expected and which it found) and a damaged or truncated\n"
     "patch, and then writes nothing. OUTPUT may not name ORIGINAL or the patch.\n"
     "Exit status 0; 3 when an input cannot be read; 4 when the output cannot be written;\n"
     "5 when the patch is refused.\n"},
}};

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

int parse_scale(Run& run, const std::string& text) {
  int scale = 0;
  bool digits = !text.empty() && text.size() <= 2 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits)
    scale = std::stoi(text);
  if (scale < 1 || scale > kMaxScale) {
    run.usage("render", "--scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
                            ", not '" + text + "'");
  }
  return scale;
}

Options parse_options(Run& run, const Command& command, std::span<const std::string> words) {
  Options options;
  bool operands_only = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (operands_only || word == "-" || !word.starts_with("-")) {
      options.operands.push_back(word);
    } else if (word == "--") {
      operands_only = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (command.takes_scale && word == "--scale") {
      if (i + 1 == words.size())
        run.usage(command.name, "--scale needs a number");
      options.scale = parse_scale(run, words[++i]);
    } else if (command.takes_scale && word.starts_with("--scale=")) {
      options.scale = parse_scale(run, word.substr(8));
    } else {
      run.usage(command.name, "unknown option '" + word + "' for " + std::string(command.name));
    }
  }
  return options;
}

int dispatch(Run& run, std::span<const std::string> args) {
  if (args.empty())
    run.usage("", "a command is needed");
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    run.out << kMainHelp;
    return kExitOk;
  }
  if (first == "--version") {
    run.out << "CHIP_CHECK (Dunmarrow tools) 1.0.0\n";
    return kExitOk;
  }
  const Command* command = find_command(first);
  if (!command)
    run.usage("", "unknown command '" + first + "'");
  Options options = parse_options(run, *command, args.subspan(1));
  if (options.help) {
    run.out << command->help;
    return kExitOk;
  }
  return command->run(run, options);
}

}  // namespace

int chip_check(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  Run run(out, err);
  try {
    int code = dispatch(run, args);
    out.flush();
    return code;
  } catch (const Stop& stop) {
    out.flush();
    return stop.exit_code;
  }
}

}  // namespace chip_check
