// What the Windows side of the seam (platform_win.cpp) stands on, private to rom_files and its
// tests: names as the system takes them, its error codes as errno values, the files that stand
// for folders' locks, and a console control event handed to the writer.
#pragma once

#ifndef _WIN32
#error "rom_files/win_names.h is the Windows side of the file layer"
#endif

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace files::win {

// The errno value that a Windows error code means, so messages and exit codes are the ones
// the POSIX build gives (ERROR_ACCESS_DENIED is EACCES, ERROR_DISK_FULL ENOSPC, ...).
int errno_from(DWORD error);
inline int last_errno() {
  return errno_from(::GetLastError());
}

// A UTF-8 name as typed, as the UTF-16 name the system is given: a name too long for the old
// limit of 260 characters becomes an absolute \\?\ name (so it reaches the file system whole).
// Nothing for a name that is no valid UTF-8 or holds a zero byte.
std::optional<std::wstring> wide_name(const std::string& name);
std::string utf8_name(const std::wstring& name);
// Any UTF-8 text as UTF-16, a byte of no valid sequence as U+FFFD: for the console.
std::wstring wide_text(const std::string& text);
// The absolute name the system makes of a name (GetFullPathNameW); nothing where it makes none.
std::optional<std::wstring> full_name(const std::wstring& name);

// Whether a name as the system is given it leads to a device where a file is meant: a part of
// it that the system resolves to one (GetFullPathNameW gives \\.\NAME for AUX, COM1, "lpt1.txt
// ", CONIN$ and the like, as far as this system still treats them so), except CON and NUL as the
// whole last part, which stand for the console and for nothing as they always have. A name
// given as \\.\ or \\?\ is the user's own device or file name and never refused.
bool names_a_device(const std::wstring& name);

// The file whose lock stands for a folder's, known by the folder's volume serial number and
// file index: in the user's temporary folder, so that no file is left in the folder itself.
// Runs of one user on one computer see each other's locks.
std::optional<std::wstring> folder_lock_name(DWORD volume, std::uint64_t index);

// Hands `event` (CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT) to the writer's handler as
// the system would, from this thread: for tests, which cannot raise one in a console of their
// own under every host. Returns whether a write was there to take it.
bool deliver_console_event(DWORD event);

}  // namespace files::win
