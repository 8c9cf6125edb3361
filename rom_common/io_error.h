// What a read or write of a file fails with: the file, the step and the operating system's
// reason. Plain data, so the codecs' results can carry it without the file layer.
#pragma once

#include <string>

namespace rom {

struct IoError {
  std::string path;
  std::string action;  // "open", "read", "write", "rename", ...
  int code = 0;        // errno; 0 when the failure is not the operating system's

  // "Is a directory" and the like: the operating system's reason, or the action when the
  // failure is not the operating system's.
  std::string reason() const;
};

}  // namespace rom
