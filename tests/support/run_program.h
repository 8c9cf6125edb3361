// Runs a built program as a user would: its standard input fed from given bytes, its standard
// output captured, in a working folder of the test's choosing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
  int exit_code;    // the program's exit status; 128 + signal number when a signal ended it
  std::string out;  // everything it wrote to standard output
};

// Starts `program` with the arguments in `working_dir`, feeds it `input` on standard input
// (then end of input) and waits for it to end. Standard error is left as the test's own.
// Throws std::runtime_error when the program cannot be started at all (exit code 127 when it
// cannot be executed).
ProgramRun run_program(const std::filesystem::path& program, const std::string& input,
                       const std::filesystem::path& working_dir,
                       const std::vector<std::string>& args = {});

// The full name of a program built into $DUNMARROW_BIN; throws when that is not set.
std::filesystem::path built_program(const std::string& name);

}  // namespace test_support
