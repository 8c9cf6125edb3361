// The sample ROM set as its generator means it, built once in a test program. A test that
// includes this links the sample_set library.
#pragma once

#include <stdexcept>
#include <variant>

#include "tools/sample_set.h"

namespace test_support {

inline const tools::SampleSet& sample_set() {
  static const tools::SampleSet set = [] {
    auto built = tools::build_sample_set();
    if (auto* failure = std::get_if<tools::LayoutError>(&built))
      throw std::runtime_error("the sample set cannot be built: " + failure->message);
    return std::get<tools::SampleSet>(std::move(built));
  }();
  return set;
}

}  // namespace test_support
