// What a read or write of a file fails with: the file, the step and the reason. Plain data, so
// the codecs' results can carry it without the file layer.
#pragma once

#include <string>

namespace rom {

struct IoError {
  std::string path;
  std::string action;       // the step that failed: "open", "read", "write", "rename", ...
  int code = 0;             // errno; 0 when the failure is not the operating system's
  std::string detail = {};  // the reason in words where errno has none, or says less

  // "Is a directory" and the like: the detail when there is one, else the operating system's
  // reason; never a bare number.
  std::string reason() const;
};

}  // namespace rom
