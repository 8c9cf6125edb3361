/*
 * Chooses the Platform that the writer uses, and holds two small helpers for the environment and
 * the clock. ScopedPlatforms form a stack through previous_, so they must end in the reverse order
 * of their making.
 */
#include "rom_files/platform.h"

#include <chrono>
#include <cstdlib>

namespace files {

namespace {

Platform* scoped_platform = nullptr;  // the innermost living ScopedPlatform's, if any

}  // namespace

// A variable set to nothing gives an empty string, not nullopt.
std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);  // NOLINT: read once, never kept
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Platform& writer_platform() {
  return scoped_platform != nullptr ? *scoped_platform : system_platform();
}

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(scoped_platform) {
  scoped_platform = &platform;
}

ScopedPlatform::~ScopedPlatform() {
  scoped_platform = previous_;
}

}  // namespace files
