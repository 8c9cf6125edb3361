// TILEWRIGHT's command line, after Qt has taken its own options out of it:
//
//   TILEWRIGHT [LEVEL.lvl]                          a level file, loaded as Load loads one;
//                                                   any further arguments are ignored
//   TILEWRIGHT --rom 10A 10B [5A 5B] --maze N       maze N (1 to 117) of a ROM set, loaded
//                                                   the same way; the two groups in either order
//
// The second form is taken whenever the first argument is --rom or --maze, and then every
// argument must fit it. Plain C++, no Qt.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tilewright {

// The exit status of a command line that fits neither form.
inline constexpr int kUsageExit = 2;

struct StartFiles {
  std::optional<std::string> level_file;
  std::vector<std::string> rom_images;  // none, or 10A 10B, or 10A 10B 5A 5B
  int maze = 0;                         // 1 to 117 when rom_images are given
};

struct UsageError {
  std::string problem;  // what does not fit, as one sentence without a full stop
};

std::variant<StartFiles, UsageError> parse_command_line(const std::vector<std::string>& args);

// The lines printed to standard error for a command line that fits neither form: the problem,
// then both forms.
std::string usage_text(const UsageError& error);

}  // namespace tilewright
