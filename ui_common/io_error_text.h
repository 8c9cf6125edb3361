// What a failed file step says to the user in the windows' error box. Plain C++, no Qt.
#pragma once

#include <string>
#include <string_view>

#include "rom_common/io_error.h"

namespace ui {

// A read that reaches the end of a file before the bytes the command needs.
inline constexpr std::string_view kReadBeyondEnd = "Read beyond end of file";

// The text, without its full stop, for the operating system's error number `code` of a failed
// open, read, write or rename. `folder_exists` tells whether the folder named in the path is
// there: the system reports a missing file and a missing folder alike (ENOENT).
//   missing file "File not found", missing folder "Invalid filename", "Too many open files",
//   refused or a folder named as the file "File access denied", no room "Disk full", anything
//   else "I/O error <code>".
std::string io_error_text(int code, bool folder_exists);

// What a file command did with the file that failed.
enum class FileUse { kRead, kWrite };

// What the windows' error box says under io_error_text's text: the file, named `name` as the
// user knows it, and what to do, as sentences with their full stops. "level.lvl is not in
// /home/ann/mazes: check its name, or choose it in the dialog." A failure that is not the
// system's says its own reason.
std::string io_error_advice(const rom::IoError& error, FileUse use, const std::string& name);

// Whether the folder that would hold `path` exists; a bare name lies in the current folder.
bool folder_of_exists(const std::string& path);

}  // namespace ui
