// The sample ROM set as its generator means it, built once in a test program. A test that
// includes this links the sample_set library.
#pragma once

#include <stdexcept>

#include "tools/sample_set.h"

namespace test_support {

inline const tools::SampleSet& sample_set() {
  static const tools::SampleSet set = [] {
    auto built = tools::build_sample_set();
    if (!built)
      throw std::runtime_error("the sample set cannot be built: " + built.error().message);
    return std::move(built).value();
  }();
  return set;
}

}  // namespace test_support
