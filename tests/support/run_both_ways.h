// The two ways a console program's tests run it: its dialogue function in this process, or the
// built program with the same standard input. A fixture takes the way as its test parameter,
// so one table of cases checks both:
//   INSTANTIATE_TEST_SUITE_P(BothWays, Suite, test_support::both_ways(), test_support::way_name);
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

enum class Way { InProcess, Program };

inline auto both_ways() {
  return ::testing::Values(Way::InProcess, Way::Program);
}

inline std::string way_name(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::InProcess ? "InProcess" : "Program";
}

}  // namespace test_support
