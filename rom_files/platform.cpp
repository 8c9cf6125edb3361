#include "rom_files/platform.h"

namespace files {

namespace {

Platform* scoped_platform = nullptr;  // the innermost living ScopedPlatform's, if any

}  // namespace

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
