// The skeleton every CHIP_CHECK command runs in: its options, its streams, the one place where
// a failure becomes a message on standard error and an exit code, and its file access. A
// command is a function of a Run; any step may end the run with fail() or usage(), which stop
// it through the console programs' own skeleton (rom_console/console.h).
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom_console/console.h"
#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"

namespace chip_check {

struct Options {
  std::vector<std::string> operands;
  int scale = 1;
  bool help = false;
  bool dry_run = false;
  std::vector<std::string> slot_outputs;  // pack --slots NEW5A NEW5B
  bool slots = false;                     // pack --slots, with or without names
  std::vector<std::string> roles_said;    // --as ROLE=MEMBER, for a set from an archive
  bool replace = false;                   // pack --replace
};

class Run {
 public:
  // Messages go to the console's stream (standard error), results to `out`.
  Run(console::Console& console, std::ostream& results) : out(results), console_(console) {}

  std::ostream& out;

  // The command being run, for the hint of a usage error found on the way.
  void set_command(std::string_view command) { command_ = command; }

  // Writes "CHIP_CHECK: message" and ends the run with the exit code.
  [[noreturn]] void fail(int exit_code, const std::string& message);
  // Writes "CHIP_CHECK: message" and goes on.
  void complain(const std::string& message);
  // A wrong command line: the message, a hint at the command's help, kExitUsage.
  [[noreturn]] void usage(std::string_view command, const std::string& message);

  // The whole file, or nothing after a message naming it and what went wrong. The name "-"
  // reads standard input to its end, once in a run: a second "-" is a usage error. Each file
  // is read under the shared lock of its folder, held until the run writes or ends, so the
  // files of one run are one set (files::InputLocks).
  std::optional<rom::Bytes> try_read(const std::string& path);
  // The whole file; ends the run with kExitBadInput when it cannot be read.
  rom::Bytes read(const std::string& path);

  // Refuses, before anything is written, an output that names an input or (unless the names
  // are distinct by making) another output. "-" names no file and clashes with none.
  void check_outputs(std::string_view command, std::span<const std::string> inputs,
                     std::span<const std::string> outputs, bool distinct_names = false);

  // For the outputs of a command that writes several files (or a folder of them): "-" is a
  // usage error there, since standard output holds one file.
  void refuse_standard_output(std::string_view command, const std::string& name,
                              std::string_view what);

  // Writes every output or none, once the inputs' locks are let go; ends the run with
  // kExitWriteFailed when that fails. An output named "-" goes to standard output, and must then be
  // the only one.
  void write(std::span<const files::OutputFile> outputs);

  // The same for outputs in one folder, which is made when it does not exist (and removed
  // again when the files cannot be written). A name that exists and is no folder fails.
  void write_into_folder(const std::string& folder, std::span<const files::OutputFile> outputs);

 private:
  std::optional<rom::Bytes> read_standard_input();

  console::Console& console_;
  std::string_view command_;
  bool read_standard_input_ = false;
};

// The name "-": standard input where a command reads a file, standard output where it writes
// one.
inline constexpr std::string_view kStandardStream = "-";

// How a file name given on the command line appears in messages: "standard input" for "-".
std::string input_name(const std::string& path);

// CHIP_CHECK's words for a file it could not read or write, whichever step of it failed:
// "NAME: cannot read: REASON", "NAME: cannot write: REASON", the name as the error has it, no
// reason where none is known. A failed write adds the writer's note (where an old file is kept):
// "NAME: cannot write: REASON.  NOTE".
std::string cannot_read(const rom::IoError& error);
std::string cannot_write(const rom::IoError& error);
std::string cannot_write(const files::WriteError& error);

// One command: its name, what its options are, the function that runs it, and its texts.
struct Command {
  std::string_view name;
  bool takes_scale;
  int (*run)(Run&, const Options&);
  // Its lines in the list of commands of CHIP_CHECK --help: "SYNOPSIS\tWHAT IT DOES\n" each.
  std::string_view summary;
  std::string_view help;  // CHIP_CHECK COMMAND --help
  bool takes_dry_run = false;
  bool takes_slots = false;  // --slots NEW5A NEW5B
  bool takes_as = false;     // --as ROLE=MEMBER
  bool takes_replace = false;
};

// The commands, each in a file of its own.
extern const Command kInfoCommand;
extern const Command kMazesCommand;
extern const Command kDiffCommand;
extern const Command kLintCommand;
extern const Command kRenderCommand;
extern const Command kExtractCommand;
extern const Command kPackCommand;
extern const Command kBpsCommand;
extern const Command kIpsCommand;

}  // namespace chip_check
