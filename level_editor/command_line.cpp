/*
 * Turns the program's arguments into a filled-in struct or one UsageError, in two passes.
 * prepare_command_line runs first and takes out --scale, or stops at --help or --version; the
 * arguments it leaves in rest are what parse_command_line then fits to a level file or to a ROM
 * set with a maze number. Both passes stop at the first problem. Nothing here prints or opens a
 * file: the text functions return strings for the caller to write.
 */
#include "level_editor/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "rom_common/maze_directory.h"

namespace tilewright {

namespace {

bool is_archive_name(const std::string& name) {
  // A shorter name would make size() - 4 wrap round to a huge position, and substr would throw.
  if (name.size() < 4)
    return false;
  std::string end = name.substr(name.size() - 4);
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char first.
  for (char& c : end)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".zip";
}

constexpr const char* kRom = "--rom";
constexpr const char* kMaze = "--maze";
constexpr const char* kScale = "--scale";

constexpr const char* kForms =
    "usage: TILEWRIGHT [LEVEL.lvl]\n"
    "       TILEWRIGHT --rom 10A 10B [5A 5B] --maze N\n"
    "options: --scale N  shows the window N times larger (1 to 4)\n"
    "         --help, --version\n";

// Decimal digits only, so "+5", " 5" and "5x" are refused rather than read as 5.
std::optional<int> maze_number(const std::string& text) {
  // The limit of three digits also keeps stoi from throwing on a number too large for int. Leading
  // zeros pass, so "007" is maze 7, but "0007" is refused.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int number = std::stoi(text);
  if (number < 1 || number > rom::kMazeCount)
    return std::nullopt;
  return number;
}

}  // namespace

std::variant<PreparedCommandLine, UsageError> prepare_command_line(
    const std::vector<std::string>& args) {
  PreparedCommandLine prepared;
  bool scale_seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "--version") {
      prepared.request = args[i] == "--help" ? PreparedCommandLine::Request::kHelp
                                             : PreparedCommandLine::Request::kVersion;
      return prepared;
    }
    if (args[i] != kScale) {
      prepared.rest.push_back(args[i]);
      continue;
    }
    if (scale_seen)
      return UsageError{"--scale is given twice"};
    scale_seen = true;
    // Moving i on here keeps the value out of rest. Whatever follows is taken as the value, so
    // "--scale --help" is an error and not a request for help.
    const std::string* value = i + 1 < args.size() ? &args[++i] : nullptr;
    // One character is compared with '1' to '4', which works only while kMaxScale is a single
    // digit. The message below spells out the 4 and must change with it.
    if (!value || value->size() != 1 || (*value)[0] < '1' || (*value)[0] > '0' + kMaxScale) {
      return UsageError{"--scale takes a whole number from 1 to 4" +
                        (value ? ", not \"" + *value + "\"" : std::string())};
    }
    prepared.scale = (*value)[0] - '0';
  }
  return prepared;
}

int fitting_scale(int asked, int window_width, int window_height, int screen_width,
                  int screen_height) {
  int scale = std::clamp(asked, 1, kMaxScale);
  // Asked for 3 with a 600 x 400 window on a 1600 x 1000 screen, 1800 is too wide, so the scale
  // drops to 2, where 1200 x 800 fits.
  while (scale > 1 &&
         (window_width * scale > screen_width || window_height * scale > screen_height))
    --scale;
  return scale;
}

std::string scale_notice(int asked, int used, int screen_width, int screen_height) {
  return "TILEWRIGHT: --scale " + std::to_string(asked) + " does not fit the screen (" +
         std::to_string(screen_width) + " x " + std::to_string(screen_height) +
         "); the window is shown at --scale " + std::to_string(used) + ".\n";
}

std::variant<StartFiles, UsageError> parse_command_line(const std::vector<std::string>& args) {
  StartFiles files;
  if (args.empty())
    return files;
  if (args.front() != kRom && args.front() != kMaze) {
    if (args.size() > 1) {
      return UsageError{"\"" + args[1] + "\" follows the level file \"" + args.front() +
                        "\"; TILEWRIGHT opens one level file"};
    }
    files.level_file = args.front();
    return files;
  }
  bool rom_seen = false;
  bool maze_seen = false;
  // The loop header does not advance i; each branch moves it past what it has used.
  for (std::size_t i = 0; i < args.size();) {
    const std::string& option = args[i++];
    if (option == kRom) {
      if (rom_seen)
        return UsageError{"--rom is given twice"};
      rom_seen = true;
      // Stopping at a second --rom as well lets the loop report it as given twice instead of
      // counting it as an image.
      while (i < args.size() && args[i] != kMaze && args[i] != kRom)
        files.rom_images.push_back(args[i++]);
      std::size_t count = files.rom_images.size();
      // One image alone is a zip archive of the set; the command line, read before any file,
      // knows it by its name (the maze browser then by its bytes).
      const bool archive = count == 1 && is_archive_name(files.rom_images[0]);
      // A --rom with nothing after it also ends here, with a count of 0.
      if (!archive && count != 2 && count != 4) {
        return UsageError{"--rom takes two images (10A 10B) or four (10A 10B 5A 5B), not " +
                          std::to_string(count)};
      }
    } else if (option == kMaze) {
      if (maze_seen)
        return UsageError{"--maze is given twice"};
      maze_seen = true;
      if (i == args.size())
        return UsageError{"--maze needs a maze number from 1 to 117"};
      std::optional<int> number = maze_number(args[i]);
      if (!number)
        return UsageError{"--maze takes a maze number from 1 to 117, not \"" + args[i] + "\""};
      files.maze = *number;
      ++i;
    } else {
      return UsageError{"\"" + option + "\" is neither --rom nor --maze"};
    }
  }
  // Checked only after the loop, since the two groups may come in either order.
  if (!rom_seen)
    return UsageError{"--maze needs --rom and the images of the set"};
  if (!maze_seen)
    return UsageError{"--rom needs --maze and the number of the maze to open"};
  return files;
}

std::string usage_text(const UsageError& error) {
  return "TILEWRIGHT: " + error.problem + ".\n" + kForms;
}

std::string help_text() {
  return std::string("TILEWRIGHT, the maze editor of the Dunmarrow tools.\n") + kForms;
}

std::string version_text() {
  return std::string("TILEWRIGHT (Dunmarrow tools) ") + DUNMARROW_VERSION + "\n";
}

}  // namespace tilewright
