#include "rom_console/console.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <istream>
#include <ostream>

#include "rom_files/folders.h"

namespace console {

namespace {

// Not derived from std::exception, so a body's handler for those lets it through; a catch (...)
// there must rethrow or the exit code is lost.
struct Stop {
  int exit_code;
};

}  // namespace

void Console::write(std::string_view text) {
  errno = 0;
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  if (out_)
    return;
  const int code = errno;
  out_.clear();
  if (code == EPIPE || stream_ == Stream::kStandardError)
    return;  // the reader has gone, or the stream was the one to tell: nobody is left
  std::cerr << "Cannot write standard output: " << (code ? std::strerror(code) : "write error")
            << ".  Exiting...\n";
  throw Stop{kExitCannotWrite};
}

void Console::stop(int exit_code, std::string_view message) {
  try {
    write(message);
  } catch (const Stop&) {
    // Standard output failed as the message was written: said on standard error already.
  }
  throw Stop{exit_code};
}

void stop_at_end_of_input(Console& console) {
  // The prompt has no line end of its own, so the message starts a line of its own.
  console.stop(kExitEndOfInput, "\nNo answer: standard input has ended.  Exiting...\n");
}

namespace {

[[noreturn]] void stop_too_long(Console& console) {
  console.stop(kExitEndOfInput, "\nNo answer: a line of standard input is longer than " +
                                    std::to_string(kMaxAnswer) + " bytes.  Exiting...\n");
}

}  // namespace

std::string ask_line(Console& console, std::string_view prompt) {
  console.write(prompt);
  std::istream& in = console.in();
  std::string line;
  for (int c = in.get(); c != '\n'; c = in.get()) {
    if (c == std::char_traits<char>::eof()) {
      // End of input with nothing read stops the run, whereas a bare line end gives an empty
      // answer.
      if (line.empty())
        stop_at_end_of_input(console);
      break;  // a last line without its line end
    }
    // One byte past the bound, for a carriage return before the line end.
    if (line.size() == kMaxAnswer + 1) {
      stop_too_long(console);
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  // A line of kMaxAnswer + 1 bytes gets through the loop; it is still too long here unless its
  // last byte was a carriage return.
  if (line.size() > kMaxAnswer) {
    stop_too_long(console);
  }
  return line;
}

void lock_or_stop(Console& console, files::InputLocks& locks, const std::string& name) {
  if (auto given_up = locks.add(name))
    stop_unreadable(console, *given_up);
}

std::uint64_t locate_or_stop(Console& console, const std::string& name, int exit_code,
                             files::InputLocks& locks) {
  lock_or_stop(console, locks, name);
  files::Located located = files::locate_file(name);
  if (!located.found)
    console.stop(exit_code, "Cannot locate " + name + "\n");
  return located.size;
}

std::uint64_t locate_or_stop(Console& console, const std::string& name, int exit_code) {
  files::InputLocks locks;
  return locate_or_stop(console, name, exit_code, locks);
}

namespace {

void check_pair_sizes(Console& console, std::uint64_t size_a, std::uint64_t size_b,
                      std::size_t chip_size) {
  if (!rom::pair_sizes_ok(size_a, size_b, chip_size)) {
    console.stop(kExitPairDamaged, "The ROM files are damaged.  Exiting...\n");
  }
}

}  // namespace

PairNames ask_input_pair(Console& console, const PairPrompts& prompts) {
  PairNames names;
  names.a = ask_line(console, prompts.a);
  std::uint64_t size_a = locate_or_stop(console, names.a, kExitPairNotFound);
  names.b = ask_line(console, prompts.b);
  std::uint64_t size_b = locate_or_stop(console, names.b, kExitPairNotFound);
  check_pair_sizes(console, size_a, size_b, prompts.chip_size);
  return names;
}

void stop_unreadable(Console& console, const rom::IoError& error) {
  console.stop(kExitCannotRead,
               "Cannot read " + error.path + ": " + error.reason() + ".  Exiting...\n");
}

namespace {

files::Prefix read_locked(Console& console, const std::string& name, std::size_t count,
                          std::optional<std::uint64_t> located_size) {
  auto prefix = files::read_prefix(name, count, located_size);
  if (!prefix)
    stop_unreadable(console, prefix.error());
  return std::move(prefix.value());
}

}  // namespace

PairBytes read_pair(Console& console, const PairNames& names, std::size_t chip_size) {
  // Located under the same locks as they are read: a writer replacing the pair meanwhile has
  // either not begun or finished with both.
  files::InputLocks locks;
  const std::uint64_t size_a = locate_or_stop(console, names.a, kExitPairNotFound, locks);
  const std::uint64_t size_b = locate_or_stop(console, names.b, kExitPairNotFound, locks);
  check_pair_sizes(console, size_a, size_b, chip_size);
  PairBytes pair;
  pair.a = read_locked(console, names.a, chip_size, size_a).bytes;
  pair.b = read_locked(console, names.b, chip_size, size_b).bytes;
  return pair;
}

rom::RomPair read_input_pair(Console& console, const PairNames& names, std::size_t chip_size) {
  PairBytes pair = read_pair(console, names, chip_size);
  return rom::RomPair::from_chips(pair.a, pair.b);
}

files::Prefix read_input(Console& console, const std::string& name, std::size_t count,
                         std::optional<std::uint64_t> located_size) {
  files::InputLocks locks;
  lock_or_stop(console, locks, name);
  return read_locked(console, name, count, located_size);
}

void write_outputs(Console& console, std::span<const std::string> inputs,
                   std::span<const files::OutputFile> outputs) {
  console.input_locks().release();  // the end of reading: the writer locks these folders itself
  auto failed = files::write_files(outputs, inputs);
  if (!failed)
    return;
  if (failed->clash) {
    console.stop(kExitSameFile,
                 "Cannot write " + failed->path + ": " + failed->reason() + ".  Exiting...\n");
  }
  const std::string message = "Cannot write " + failed->path + ": " + failed->reason() + ".  " +
                              failed->note + "Exiting...\n";
  // Standard output itself failed (a reader that stalled): the message would wait behind it.
  if (files::names_standard_output(failed->path)) {
    std::cerr << message << std::flush;
    throw Stop{kExitCannotWrite};
  }
  console.stop(kExitCannotWrite, message);
}

int run_dialogue(std::istream& in, std::ostream& out, const std::function<void(Console&)>& body,
                 Stream stream) {
  Console console(in, out, stream);
  // A wait for another run's lock is said on standard error, once: the dialogue's own texts
  // on standard output stay as they are. CHIP_CHECK words it itself.
  files::ScopedLockWaitHook waits([](const files::LockWait& wait) {
    if (wait.first)
      std::cerr << files::waiting_text(wait) << std::endl;
    return true;
  });
  try {
    body(console);
  } catch (const Stop& stop) {
    return stop.exit_code;
  }
  return kExitSuccess;
}

}  // namespace console
