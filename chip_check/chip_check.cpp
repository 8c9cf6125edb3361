/*
 * Turns a command line into one command's run and its exit code. The public function sets up a
 * console dialogue and a Run, and dispatch then answers the general help and version requests
 * itself or finds the command in a table, parses its options and calls it. Problems with the words
 * are reported through Run::usage, and the code after such a call relies on its not returning.
 * Output is flushed last, after the command has ended, so that a failed write can still change the
 * exit code.
 */
#include "chip_check/chip_check.h"

#include <cerrno>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "chip_check/descriptor_stream.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/maze_picture.h"
#include "rom_console/console.h"
#include "rom_files/file_io.h"

namespace chip_check {

namespace {

// The one list of commands: find_command searches it and the general help prints the summaries in
// this order, so a command left out can be neither run nor listed.
const Command* const kCommands[] = {
    &kInfoCommand,    &kMazesCommand, &kDiffCommand, &kLintCommand, &kRenderCommand,
    &kExtractCommand, &kPackCommand,  &kBpsCommand,  &kIpsCommand,
};

constexpr std::string_view kHelpHead =
    "Usage: CHIP_CHECK COMMAND ARGS...\n"
    "Checks, compares, draws and patches Dunmarrow ROM chip images and level files.\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kHelpTail =
    "\n"
    "'CHIP_CHECK COMMAND --help' describes one command. Results go to standard output,\n"
    "errors to standard error. Put -- before a file name that begins with a dash. An input\n"
    "named - is read from standard input; an output named - (the picture of render LEVEL.lvl,\n"
    "the patch of bps create, the output of bps apply) goes to standard output.\n"
    "'CHIP_CHECK --version' tells the version of the suite.\n"
    "\n"
    "Exit status:\n"
    "  0  done: no differences, no warnings\n"
    "  1  differences or warnings found (diff, lint, mazes)\n"
    "  2  the command line is wrong\n"
    "  3  an input is missing, cannot be read, or is not what the command needs\n"
    "  4  an output cannot be written, standard output included\n"
    "  5  a patch was refused: a wrong original, or a damaged or truncated patch\n"
    "  6  pack: the levels do not fit in the space their mazes give\n"
    "Nothing is written when the exit status is 2, 3, 5 or 6, nor when it is 4 for a file.\n";

// The synopses in one column, what they do in a second, or on a line of its own after a long
// synopsis.
std::string summary_lines(std::string_view summary) {
  // Descriptions start after the two-space indent and 40 columns. "bps apply ORIGINAL PATCH
  // OUTPUT" has 31 characters and gets 9 spaces; a synopsis of 40 or more gets a line break and 42
  // spaces instead.
  constexpr std::size_t kColumn = 40;
  std::string text;
  while (!summary.empty()) {
    // Each summary line must hold a tab and end in a newline. Without the final newline, end + 1
    // would wrap to 0, nothing would be removed and the loop would not end.
    std::size_t tab = summary.find('\t');
    std::size_t end = summary.find('\n');
    std::string_view synopsis = summary.substr(0, tab);
    std::string_view what = summary.substr(tab + 1, end - tab - 1);
    text += "  " + std::string(synopsis);
    text += synopsis.size() < kColumn ? std::string(kColumn - synopsis.size(), ' ')
                                      : "\n" + std::string(kColumn + 2, ' ');
    text += std::string(what) + '\n';
    summary.remove_prefix(end + 1);
  }
  return text;
}

const Command* find_command(std::string_view name) {
  for (const Command* command : kCommands) {
    if (command->name == name)
      return command;
  }
  return nullptr;
}

int parse_scale(Run& run, const std::string& text) {
  int scale = 0;
  // Text that is not a short decimal leaves scale at 0, which is below the range, so one message
  // covers both "abc" and "0". The digit limit also keeps stoi from overflowing.
  if (is_decimal(text, 2))
    scale = std::stoi(text);
  if (scale < 1 || scale > rom::kMaxScale) {
    run.usage("render", "--scale needs a whole number from 1 to " + std::to_string(rom::kMaxScale) +
                            ", not '" + text + "'");
  }
  return scale;
}

// What cannot be NEW5A after --slots: a level N=LEVEL.lvl, a folder of them, an option.
bool takes_no_name(const std::string& word) {
  // "12=A.lvl" counts as a level because "12" before the sign is decimal; "new=5a.bin" and
  // "=5a.bin" remain possible output names.
  const std::size_t equals = word.find('=');
  return word.starts_with("-") || word.ends_with('/') || files::locate_file(word).folder ||
         (equals != std::string::npos && equals > 0 && is_decimal(word.substr(0, equals), 3));
}

Options parse_options(Run& run, const Command& command, std::span<const std::string> words) {
  Options options;
  bool operands_only = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is an operand, as it stands for a standard stream. Once "--" has been seen, words
    // that begin with a dash land here too.
    if (operands_only || word == "-" || !word.starts_with("-")) {
      options.operands.push_back(word);
    } else if (word == "--") {
      operands_only = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (command.takes_scale && word == "--scale") {
      if (i + 1 == words.size())
        run.usage(command.name, "--scale needs a number");
      // The increment consumes the value, so the loop does not take it for an operand. The next
      // word is used whatever it looks like: "--scale --help" is refused as a bad scale.
      options.scale = parse_scale(run, words[++i]);
    } else if (command.takes_scale && word.starts_with("--scale=")) {
      options.scale = parse_scale(run, word.substr(8));
    } else if (command.takes_dry_run && word == "--dry-run") {
      options.dry_run = true;
    } else if (command.takes_slots && word == "--slots") {
      if (options.slots)
        run.usage(command.name, "--slots needs NEW5A NEW5B, once");
      options.slots = true;
      // With an archive as output --slots takes no names: a level, an option or the end follows.
      if (i + 1 < words.size() && !takes_no_name(words[i + 1])) {
        // Only the first word was tested by takes_no_name; once it is accepted as a name, a second
        // must follow. Both are skipped below so that they do not become operands.
        if (i + 2 >= words.size())
          run.usage(command.name, "--slots needs NEW5A NEW5B, once");
        options.slot_outputs = {words[i + 1], words[i + 2]};
        i += 2;
      }
    } else if (command.takes_as && (word == "--as" || word.starts_with("--as="))) {
      if (word == "--as" && i + 1 == words.size())
        run.usage(command.name, "--as needs ROLE=MEMBER");
      options.roles_said.push_back(word == "--as" ? words[++i] : word.substr(5));
    } else if (command.takes_replace && word == "--replace") {
      options.replace = true;
    } else {
      // An option that belongs to another command also ends here, because the tests above for
      // command-specific options require the command's own takes_ flag.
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
    run.out << kHelpHead;
    for (const Command* command : kCommands)
      run.out << summary_lines(command->summary);
    run.out << kHelpTail;
    return kExitOk;
  }
  if (first == "--version") {
    run.out << "CHIP_CHECK (Dunmarrow tools) " DUNMARROW_VERSION "\n";
    return kExitOk;
  }
  const Command* command = find_command(first);
  // usage must not return here, as command is dereferenced next.
  if (!command)
    run.usage("", "unknown command '" + first + "'");
  run.set_command(command->name);
  Options options = parse_options(run, *command, args.subspan(1));
  // Help is answered only after all words are parsed, so an unknown option beside --help is still
  // refused, while missing operands are not, since the command never runs.
  if (options.help) {
    run.out << command->help;
    return kExitOk;
  }
  return command->run(run, options);
}

}  // namespace

int chip_check(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  int code = kExitOk;
  int stopped = console::run_dialogue(
      in, err,
      [&](console::Console& console) {
        Run run(console, out);
        files::ScopedLockWaitHook waits([&run](const files::LockWait& wait) {
          // Only the wait marked as first is announced, so a long wait does not repeat the
          // message.
          if (wait.first)
            run.complain(files::waiting_text(wait));
          return true;
        });
        code = dispatch(run, args);
      },
      console::Stream::kStandardError);
  // A dialogue that did not end in success overrides the code, which is still kExitOk when
  // dispatch was left before it returned.
  if (stopped != console::kExitSuccess)
    code = stopped;
  // Bytes may still sit in the buffer, so some write errors first show at this flush. The reason
  // is known only when the stream writes through a DescriptorBuf; for other streams it stays 0.
  if (!out.flush()) {
    auto* descriptor = dynamic_cast<DescriptorBuf*>(out.rdbuf());
    int reason = descriptor ? descriptor->error() : 0;
    // A reader that stopped reading (head, a pager closed) has what it wanted: no failure.
    if (reason == EPIPE)
      return code;
    err << "CHIP_CHECK: " << cannot_write(rom::IoError{"standard output", "write", reason}) << '\n';
    // Only the codes of a completed run are replaced. An earlier failure, such as 3 for a bad
    // input, says more and is kept.
    if (code == kExitOk || code == kExitFound)
      code = kExitWriteFailed;
  }
  return code;
}

int chip_check(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::istringstream no_input;
  return chip_check(args, no_input, out, err);
}

}  // namespace chip_check
