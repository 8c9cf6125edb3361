// The two ways a console program's tests run it: its dialogue function in this process, or the
// built program with the same standard input. A fixture takes the way as its test parameter,
// so one table of cases checks both:
//   INSTANTIATE_TEST_SUITE_P(BothWays, Suite, test_support::both_ways(), test_support::way_name);
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace test_support {

enum class Way { kInProcess, kProgram };

inline auto both_ways() {
  return ::testing::Values(Way::kInProcess, Way::kProgram);
}

inline std::string way_name(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::kInProcess ? "InProcess" : "Program";
}

#ifdef _WIN32
// A dialogue's transcript on Windows ends its lines as the console does, CR LF: checked for
// every line, and given back with LF ends to compare with the tables.
inline std::string lf_line_ends(const std::string& transcript) {
  std::string lf;
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    if (transcript[i] == '\n' && (i == 0 || transcript[i - 1] != '\r'))
      ADD_FAILURE() << "a line of the transcript ends in LF alone, at byte " << i;
    if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n')
      continue;
    lf += transcript[i];
  }
  return lf;
}
#endif

// One run fed `input`: `dialogue` in this process, or the built program `name` in `dir`.
inline ProgramRun run_one_way(Way way, int (*dialogue)(std::istream&, std::ostream&),
                              const std::string& name, const std::string& input,
                              const std::filesystem::path& dir) {
  if (way == Way::kProgram) {
    ProgramRun run = run_program(built_program(name), input, dir);
#ifdef _WIN32
    run.out = lf_line_ends(run.out);
#endif
    return run;
  }
  std::istringstream in(input);
  std::ostringstream out;
  int code = dialogue(in, out);
  return {code, out.str()};
}

inline void PrintTo(Way way, std::ostream* os) {
  *os << (way == Way::kInProcess ? "in process" : "the built program");
}

}  // namespace test_support
