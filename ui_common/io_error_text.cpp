#include "ui_common/io_error_text.h"

#include <cerrno>

#include "rom_files/file_io.h"
#include "rom_files/folders.h"

namespace ui {

std::string io_error_text(int code, bool folder_exists) {
  switch (code) {
    case ENOENT:
      return folder_exists ? "File not found" : "Invalid filename";
    case ENOTDIR:  // a name on the path that is a file, not a folder
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}

bool folder_of_exists(const std::string& path) {
  return files::locate_file(files::folder_of(path)).folder;
}

}  // namespace ui
