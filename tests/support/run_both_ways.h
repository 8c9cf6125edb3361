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

// One run fed `input`: `dialogue` in this process, or the built program `name` in `dir`.
inline ProgramRun run_one_way(Way way, int (*dialogue)(std::istream&, std::ostream&),
                              const std::string& name, const std::string& input,
                              const std::filesystem::path& dir) {
  if (way == Way::kProgram)
    return run_program(built_program(name), input, dir);
  std::istringstream in(input);
  std::ostringstream out;
  int code = dialogue(in, out);
  return {code, out.str()};
}

inline void PrintTo(Way way, std::ostream* os) {
  *os << (way == Way::kInProcess ? "in process" : "the built program");
}

}  // namespace test_support
