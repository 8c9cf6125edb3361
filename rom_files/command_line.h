// A program's command line as the system gives it: its words as UTF-8 on every system, and
// names with wildcards expanded where the program, not a shell, must expand them (Windows).
#pragma once

#include <string>
#include <vector>

#include "rom_common/io_error.h"
#include "rom_common/result.h"

namespace files {

// The words after the program's name, as UTF-8. On Windows they come from the wide command line,
// so a name in any language arrives whole whatever the code page; elsewhere argv as it is.
std::vector<std::string> program_arguments(int argc, char** argv);

// Whether a word holds a wildcard: `*` (any run of characters) or `?` (one character).
bool has_wildcards(const std::string& word);

// The names that a pattern matches, wildcards allowed in any part (`mazes\*\m?.lvl`), each part
// compared as this system compares names in a folder (case folded on Windows) and `*.*`
// matching every name; `/` and `\` both separate parts. Sorted as names in one folder compare,
// so a run sees them in the same order every time. Refused with ENOENT when nothing matches, or
// with the reason a folder of the pattern cannot be listed.
rom::Result<std::vector<std::string>> expand_wildcards(const std::string& pattern);

}  // namespace files
