// CHIP_CHECK: verifies, compares, lints, draws and patches chip images and level files, from a
// command line (CHIP_CHECK COMMAND ARGS...), so it fits scripts and batch work.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "rom_common/io_error.h"
#include "rom_common/result.h"

namespace chip_check {

// Exit codes; --help lists them. They are CHIP_CHECK's own: the console programs' codes of the
// same numbers (rom_console/console.h) mean other things.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFound = 1;         // differences or warnings found
inline constexpr int kExitUsage = 2;         // the command line is wrong
inline constexpr int kExitBadInput = 3;      // an input is missing, unreadable or unfit
inline constexpr int kExitWriteFailed = 4;   // an output cannot be written
inline constexpr int kExitPatchRefused = 5;  // a patch refused: wrong original, damaged patch
inline constexpr int kExitNoRoom = 6;        // pack: the levels do not fit in their banks

// The largest input file read; chip images and level files are far smaller.
inline constexpr std::uint64_t kMaxInputSize = std::uint64_t{64} << 20;

// Runs one command line: `args` are the words after the program's name. Results go to `out`,
// errors to `err`, each a line that names the file and what was expected and found. An input
// named "-" is read from `in`, an output named "-" written to `out`. Every file is written
// through the suite's safe writer, and only once all inputs have been read and checked. Gives
// the exit code; when `out` has failed by the end (a full disk), says so on `err` and gives
// kExitWriteFailed, with the system's reason when `out` writes through a DescriptorBuf. A
// reader that has gone away (EPIPE, when SIGPIPE does not end the program) is no failure.
int chip_check(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err);

// The same with nothing on standard input.
int chip_check(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The words as a Windows user means them, where no shell expands them: `/?` asks for the usage
// as --help does, and each file argument with `*` or `?` stands for the names it matches
// (files::expand_wildcards), in their order. Options, their values and pack's SLOT=LEVEL words
// stay as they are. Refused with the pattern that matches nothing, or the folder that cannot
// be listed.
rom::Result<std::vector<std::string>> windows_words(std::vector<std::string> words);

}  // namespace chip_check
