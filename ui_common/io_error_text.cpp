/*
 * Words a failed file step for the user: io_error_text gives the short headline, io_error_advice
 * the sentence that goes with it. Both choose by the errno value. The headline is told whether the
 * folder exists, while the advice asks the disk through folder_of_exists, after the failure.
 */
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

std::string io_error_advice(const rom::IoError& error, FileUse use, const std::string& name) {
  const std::string folder = files::folder_of(error.path);
  const bool reading = use == FileUse::kRead;
  switch (error.code) {
    case ENOENT:
      if (folder_of_exists(error.path))
        return name + " is not in " + folder + ": check its name, or choose it in the dialog.";
      // The folder is missing too, so the advice for ENOTDIR fits.
      [[fallthrough]];
    case ENOTDIR:
      return "The folder " + folder + " of " + name +
             " does not exist: check the path, or choose another folder.";
    case EMFILE:
    case ENFILE:
      return "Too many files are open at once: close some programs, then try again.";
    // The headline groups this with denied access, but permissions are not the cause, so the
    // advice names the real one.
    case EISDIR:
      return name + " is a folder: choose a file.";
    case EACCES:
    case EPERM:
    case EROFS:
      if (reading)
        return "You may not read " + name + ": check its permissions.";
      return "You may not write " + name + " in " + folder +
             ": choose another folder, or check that the file is not read-only.";
    case ENOSPC:
    case EDQUOT:
      return "There is no room left for " + name + ": free some space, or save it elsewhere.";
    default:
      return name + ": " + error.reason() + ".";
  }
}

// Looks up the parent folder, not the path itself, so a missing file does not change the answer.
bool folder_of_exists(const std::string& path) {
  return files::locate_file(files::folder_of(path)).folder;
}

}  // namespace ui
