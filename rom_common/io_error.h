// What a read or write of a file fails with: the file, the step and the reason. Plain data, so
// the codecs' results can carry it without the file layer.
#pragma once

#include <optional>
#include <string>

namespace rom {

// The code a failure has when a name leads to a device where a file was meant (on Windows:
// AUX, PRN, COM1 and the like, which the system resolves whatever the folder or extension).
// No errno value has it.
inline constexpr int kErrorIsDevice = 0x4445;

struct IoError {
  std::string path;
  std::string action;       // the step that failed: "open", "read", "write", "rename", ...
  int code = 0;             // errno; 0 when the failure is not the operating system's
  std::string detail = {};  // the reason in words where errno has none, or says less

  // "Is a directory" and the like: the detail when there is one, else the operating system's
  // reason; never a bare number. For kErrorIsDevice, "AUX is a device, not a file".
  std::string reason() const;
};

// The part of a name that names a device of Windows, as the system reads it (the part up to a
// dot, a colon or trailing spaces, in any case: "aux.png" and "Com1 " are AUX and COM1),
// upper-cased; the first such part, folders first. Nothing when no part is one.
std::optional<std::string> device_in_name(const std::string& path);

}  // namespace rom
