/*
 * Runs a program in a child process and gives back its output and exit code. Input goes through a
 * temporary file and output through a pipe, which the parent drains before it waits for the child.
 * Failures in the parent become exceptions, while those in the child between fork and exec show as
 * exit codes.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace test_support {

namespace {

// Reads errno, so it must be called before another call can change it.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ProgramRun run_program(const std::filesystem::path& program, const std::string& input,
                       const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args) {
  // Standard input comes from an unnamed file rather than a pipe, so a program that stops
  // reading early can neither block the test nor kill it with SIGPIPE.
  std::unique_ptr<std::FILE, FileCloser> in(std::tmpfile());
  if (!in) {
    fail("tmpfile");
  }
  if (!input.empty() && std::fwrite(input.data(), 1, input.size(), in.get()) != input.size()) {
    fail("writing standard input");
  }
  // The child reads the descriptor, not this stdio buffer, so unflushed bytes would never reach
  // it.
  if (std::fflush(in.get()) != 0) {
    fail("writing standard input");
  }
  // The child shares the file offset; without this it would start at the end of the input.
  std::rewind(in.get());

  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    fail("pipe");
  }

  // Everything the child needs is made before fork: after it, only exec-safe calls.
  std::string path = program.string();
  std::string dir = working_dir.string();
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  // Points into `words`, which must not change from here until exec.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    fail("fork");
  }
  if (child == 0) {
    // dup2 clears close-on-exec on the copies, so just these survive exec. A relative program path
    // is resolved after chdir, from the working folder.
    if (::dup2(::fileno(in.get()), STDIN_FILENO) < 0 || ::dup2(out_pipe[1], STDOUT_FILENO) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }

  ::close(out_pipe[1]);
  ProgramRun run{0, {}};
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(out_pipe[0], buffer, sizeof buffer);
    if (got > 0) {
      run.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out_pipe[0]);

  // Waiting before the pipe is drained could hang: a child with a full pipe never ends.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      fail("waitpid");
    }
  }
  // A child ended by SIGABRT (6) gives 134.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::filesystem::path built_program(const std::string& name) {
  const char* bin = std::getenv("DUNMARROW_BIN");
  if (bin == nullptr || *bin == '\0') {
    throw std::runtime_error("DUNMARROW_BIN is not set: run the tests through ctest");
  }
  return std::filesystem::path(bin) / name;
}

}  // namespace test_support
