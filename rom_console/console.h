// The skeleton that the console programs share (CHIP_DIG, CHIP_MAKE, CHIP_HERO, and CHIP_CHECK
// through its own run, chip_check/run.h): prompts and answers, locating inputs, the dialogue
// for one input ROM pair, and the single place where a failure becomes a message and an exit
// code.
//
// A program's dialogue is a function of a Console; any step may end the run with stop(), which
// writes its message and unwinds to run_dialogue, which returns the exit code. So a run that
// ends early has written nothing but standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rom_common/rom_pair.h"
#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"

namespace console {

// Exit codes of the console programs. 0 to 3 and 9 are the programs' own; 4 to 8 are the
// project's answers to what the dialogues leave open (the user guide's table lists them all).
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitPairNotFound = 1;
inline constexpr int kExitPairDamaged = 2;
inline constexpr int kExitNoBank = 3;             // CHIP_DIG
inline constexpr int kExitAttributeNotFound = 3;  // CHIP_HERO
inline constexpr int kExitEndOfInput = 4;
inline constexpr int kExitCannotRead = 5;
inline constexpr int kExitCannotWrite = 6;  // an output, or standard output itself
inline constexpr int kExitSameFile = 7;
inline constexpr int kExitLevelTooShort = 8;  // CHIP_MAKE
inline constexpr int kExitLevelNotFound = 9;  // CHIP_MAKE

// The second to last line of every banner.
inline constexpr std::string_view kBugReportLine =
    "Please report bugs on the issue tracker of this suite's source repository.\n";

// What the console's stream is: the dialogues talk on standard output; CHIP_CHECK's run says
// only its messages there, on standard error.
enum class Stream { kStandardOutput, kStandardError };

class Console {
 public:
  Console(std::istream& in, std::ostream& out, Stream stream = Stream::kStandardOutput)
      : in_(in), out_(out), stream_(stream) {}

  // Writes the text unchanged and flushes it, so a prompt shows before its answer is read. A
  // standard output that cannot be written (a full disk) ends the run with kExitCannotWrite
  // and a message on standard error; one whose reader has gone (EPIPE) is no failure. A
  // standard error that cannot be written is no failure either: nobody is left to tell, and
  // the exit code says what the run came to.
  void write(std::string_view text);
  std::istream& in() { return in_; }

  // The shared locks of the run's input folders (file_io.h) for a run that holds them from
  // its first input to its last (CHIP_CHECK's), let go when the outputs are written or the run
  // ends. A dialogue holds its locks only while it locates or reads, never at a prompt.
  files::InputLocks& input_locks() { return input_locks_; }

  // Writes the message and ends the run with the exit code, even when the message cannot be
  // written: the code is the one of the failure that stopped the run.
  [[noreturn]] void stop(int exit_code, std::string_view message);

 private:
  std::istream& in_;
  std::ostream& out_;
  Stream stream_;
  files::InputLocks input_locks_;
};

// Ends the run when standard input has ended at a prompt: a one-line message, kExitEndOfInput.
[[noreturn]] void stop_at_end_of_input(Console& console);

// The longest answer taken, in bytes without the line end: far beyond any name a system allows.
inline constexpr std::size_t kMaxAnswer = 4096;

// Writes the prompt, reads one line and gives it without its line end (a carriage return just
// before it is dropped too). Any length up to kMaxAnswer is taken whole; a longer line, and the
// end of input, stop with kExitEndOfInput, having held no more than kMaxAnswer bytes.
std::string ask_line(Console& console, std::string_view prompt);

// Takes the shared lock of the input's folder into `locks`; a wait given up (file_io.h) stops
// with kExitCannotRead, naming the input and the folder.
void lock_or_stop(Console& console, files::InputLocks& locks, const std::string& name);

// Locates an input, under the shared lock of its folder, let go again once it is located; a
// missing one stops with "Cannot locate %s\n" and the given exit code.
std::uint64_t locate_or_stop(Console& console, const std::string& name, int exit_code);
// The same, the lock kept in `locks` for reading the input next.
std::uint64_t locate_or_stop(Console& console, const std::string& name, int exit_code,
                             files::InputLocks& locks);

struct PairPrompts {
  std::string_view a;
  std::string_view b;
  std::size_t chip_size;
};

struct PairNames {
  std::string a;
  std::string b;
};

// The dialogue for one input ROM pair: asks and locates A, then B, then tests both sizes
// (exit codes 1 and 2). Nothing is opened.
PairNames ask_input_pair(Console& console, const PairPrompts& prompts);

// Reads a pair asked for earlier: both images are located again and read under their folders'
// locks, taken together, so the two are of one version of the set; located again, they stop as
// ask_input_pair does (exit codes 1 and 2), and one that cannot be opened or read stops with
// kExitCannotRead.
struct PairBytes {
  rom::Bytes a;
  rom::Bytes b;
};
PairBytes read_pair(Console& console, const PairNames& names, std::size_t chip_size);
rom::RomPair read_input_pair(Console& console, const PairNames& names, std::size_t chip_size);
// Reads an input located earlier, under its folder's lock (a regular file must still have the
// size it was located with); one that cannot be opened or read stops with kExitCannotRead.
files::Prefix read_input(Console& console, const std::string& name, std::size_t count,
                         std::optional<std::uint64_t> located_size = std::nullopt);
[[noreturn]] void stop_unreadable(Console& console, const rom::IoError& error);

// Writes every output of the run or none of them, once the inputs' locks are let go. Stops with
// kExitSameFile, before anything is written, when an output names one of the inputs or another
// output, and with kExitCannotWrite when an output cannot be written.
void write_outputs(Console& console, std::span<const std::string> inputs,
                   std::span<const files::OutputFile> outputs);

// Runs a dialogue to its end and gives its exit code: kExitSuccess when it returns normally.
int run_dialogue(std::istream& in, std::ostream& out, const std::function<void(Console&)>& body,
                 Stream stream = Stream::kStandardOutput);

}  // namespace console
