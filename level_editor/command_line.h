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
