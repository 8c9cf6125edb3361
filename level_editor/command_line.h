// TILEWRIGHT's command line:
//
//   TILEWRIGHT [LEVEL.lvl]                          a level file, loaded as Load loads one
//   TILEWRIGHT --rom 10A 10B [5A 5B] --maze N       maze N (1 to 117) of a ROM set, loaded
//                                                   the same way; the two groups in either order
//   anywhere: --scale N (1 to 4)                    the whole window N times larger
//             --help, --version                     print and end, no window opened
//
// The options of anywhere are taken out first (prepare_command_line), before the toolkit
// starts, which needs the scale; the rest, once Qt has taken its own options out of it, must
// fit one of the two forms (parse_command_line). The second form is taken whenever the first
// argument is --rom or --maze, and then every argument must fit it. Plain C++, no Qt.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tilewright {

// The exit status of a command line that fits neither form.
inline constexpr int kExitUsage = 2;

inline constexpr int kMaxScale = 4;

struct UsageError;

struct PreparedCommandLine {
  enum class Request { kRun, kHelp, kVersion };
  Request request = Request::kRun;
  int scale = 1;                  // 1 to kMaxScale
  std::vector<std::string> rest;  // every other argument, in order
};
// --help or --version wins over everything after it; a --scale without a whole number from 1 to
// 4 after it is refused.
std::variant<PreparedCommandLine, UsageError> prepare_command_line(
    const std::vector<std::string>& args);

// The largest scale from 1 to `asked` at which a window whose outer size at scale 1 is
// `window_width` x `window_height` fits a screen of `screen_width` x `screen_height` free
// pixels; 1 when none does, since scale 1 is the window as it is, whatever the screen.
int fitting_scale(int asked, int window_width, int window_height, int screen_width,
                  int screen_height);
// What standard error says when the scale asked for was taken down to `used`: "TILEWRIGHT:
// --scale 2 does not fit the screen (1600 x 1200); the window is shown at --scale 1.\n".
std::string scale_notice(int asked, int used, int screen_width, int screen_height);

struct StartFiles {
  std::optional<std::string> level_file;
  std::vector<std::string> rom_images;  // none, or 10A 10B, or 10A 10B 5A 5B, or SET.zip
  int maze = 0;                         // 1 to 117 when rom_images are given
};

struct UsageError {
  std::string problem;  // what does not fit, as one sentence without a full stop
};

std::variant<StartFiles, UsageError> parse_command_line(const std::vector<std::string>& args);

// The lines printed to standard error for a command line that fits neither form: the problem,
// then both forms and the options.
std::string usage_text(const UsageError& error);
// What --help prints to standard output: both forms and the options.
std::string help_text();
// What --version prints: "TILEWRIGHT (Dunmarrow tools) <the suite's version>".
std::string version_text();

}  // namespace tilewright
