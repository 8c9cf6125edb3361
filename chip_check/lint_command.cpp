// CHIP_CHECK lint: the warnings to read before burning a level or an attribute file.
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attribute_editor/core/attribute_file.h"
#include "chip_check/chip_check.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "level_editor/core/level.h"
#include "rom_common/accepted_files.h"
#include "rom_common/lint.h"

namespace chip_check {

namespace {

// Lowers the end of the name but not the end it is compared with, which must therefore be given in
// lower case: "MAZE.LVL" matches ".lvl".
bool ends_with_lower(std::string_view name, std::string_view end) {
  // Without this test the subtraction below would wrap for a short name, and substr would throw.
  if (name.size() < end.size())
    return false;
  std::string tail(name.substr(name.size() - end.size()));
  for (char& c : tail)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == end;
}

// A file is taken for a level or an attribute file by its name, or else by its exact size.
bool is_level_or_attributes(const std::string& path, std::size_t size) {
  // The name is enough by itself, so a .lvl file of the wrong size still goes to the linter
  // instead of being passed over. The sizes let in a file with any other name, such as a level
  // read from standard input as "-".
  return ends_with_lower(path, ".lvl") || ends_with_lower(path, ".atr") ||
         size == level::kFileSize || size == attributes::kAttributeFileSize;
}

// The warnings of a file taken for one kind. One whose size is not its kind's gets that line
// alone: a chip image renamed .lvl would otherwise give a line for every byte above 63.
std::vector<rom::LintWarning> lint_one(const std::string& path,
                                       std::span<const std::uint8_t> bytes) {
  std::vector<rom::LintWarning> found = rom::lint_file(path, bytes);
  if (found.empty() || found.front().kind != rom::LintKind::kFileSize)
    return found;
  found.resize(1);
  if (bytes.size() > level::kFileSize && !ends_with_lower(path, ".atr")) {
    found.front().text = rom::LevelFault{rom::LevelFault::Kind::kSize, bytes.size()}.text() +
                         ", so it is no level file; not linted";
  }
  return found;
}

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
    // A chip image or any other file is neither kind: its bytes are no cells to lint.
    if (!is_level_or_attributes(path, bytes->size())) {
      run.out << input_name(path) << ": " << plural(bytes->size(), "byte", "bytes")
              << ", neither a level file (1003 bytes, or a name ending in .lvl) nor an attribute "
                 "file (24 bytes, or .atr); not linted\n";
      ++warnings;
      ++files_warned;
      continue;
    }
    const std::vector<rom::LintWarning> found = lint_one(path, *bytes);
    for (const rom::LintWarning& warning : found) {
      run.out << input_name(path) << ": " << warning.text << '\n';
    }
    warnings += found.size();
    files_warned += found.empty() ? 0 : 1;
  }
  run.out << plural(warnings, "warning", "warnings") << " in " << files_warned << " of "
          << plural(files, "file", "files") << '\n';
  if (unreadable)
    return kExitBadInput;
  return warnings ? kExitFound : kExitOk;
}

}  // namespace

const Command kLintCommand{
    "lint", false, run_lint,
    "lint LEVEL.lvl... [HEROES.atr...]\twarnings to read before burning mazes or heroes\n",
    "Usage: CHIP_CHECK lint LEVEL.lvl... [HEROES.atr...]\n"
    "Warnings to read before burning a level: a file that is not exactly 1003 bytes; a cell\n"
    "above 63, which the maze stream would read as a run code; no \"Must Have A Start\"\n"
    "tile (15); no \"Must Have An Exit\" tile (16); a \"Do Not Use\" tile (61); a dragon\n"
    "(60) that lacks its 2 x 2 area: the cells right of it, above it and above right must\n"
    "be floor and inside the maze. Cells are named by maze row (1 to 31; row 0 is the top\n"
    "wall) and column (0 to 31). A file whose name ends in .atr is an attribute file: it\n"
    "must be 24 bytes, each a position of its list (speed 0 to 7, armor and shot power 0 to\n"
    "6) or 255 for no choice. A file named neither .lvl nor .atr whose size is neither 1003\n"
    "nor 24 bytes (a chip image, say) is not linted: one line says so, as a warning; so is\n"
    "a .lvl or .atr file whose size is not its kind's, whatever its bytes.\n"
    "Each warning is one line that begins with the file name.\n"
    "Exit status 0 when there is no warning, 1 when there is any, 3 when a file cannot be\n"
    "read (the others are still checked).\n"};

}  // namespace chip_check
