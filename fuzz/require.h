// What a fuzz target checks beyond "no crash": a property that does not hold stops the run with
// a trap, after one line that names the property, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>

namespace fuzz {

[[noreturn]] inline void broken(const char* property) {
  std::fprintf(stderr, "property broken: %s\n", property);
  std::fflush(stderr);
  __builtin_trap();
}

inline void require(bool holds, const char* property) {
  if (!holds)
    broken(property);
}

}  // namespace fuzz
