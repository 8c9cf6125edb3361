// The file layer's calls to Windows (private to rom_files and its tests): names as the system
// takes them, its error codes as errno values, and the writer's calls that open, write, flush,
// lock, replace, move, remove and close files, so that a test can make any of them fail.
// Status queries (attributes, file type, identity, full names), opening a name only to ask
// them, opening a folder's lock file (as POSIX opens a folder to lock it), closing what was
// opened only to ask, check or lock, and the reads go to the system directly. The writer and
// the readers use these through the Windows side of the seam (platform_win.cpp).
#pragma once

#ifndef _WIN32
#error "rom_files/win_ops.h is the Windows side of the file layer"
#endif

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace rom::win {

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
// The absolute name the system makes of a name (GetFullPathNameW); nothing where it makes none.
std::optional<std::wstring> full_name(const std::wstring& name);

class WinOps {
 public:
  virtual ~WinOps() = default;
  virtual HANDLE create_file(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
                             DWORD flags);
  virtual bool write(HANDLE file, const void* data, DWORD size, DWORD& done);
  virtual bool flush(HANDLE file);
  // LockFileEx on the whole file, shared or exclusive; without `wait` it fails at once with
  // ERROR_LOCK_VIOLATION while another holds a lock that excludes it.
  virtual bool lock(HANDLE file, bool exclusive, bool wait);
  virtual bool unlock(HANDLE file);
  virtual bool close(HANDLE file);
  // ReplaceFileW: `target` gets `replacement`'s bytes and keeps its own attributes, ACL and
  // streams; the old file is left as `backup`.
  virtual bool replace(const std::wstring& target, const std::wstring& replacement,
                       const std::wstring& backup);
  virtual bool move(const std::wstring& from, const std::wstring& to, DWORD flags);
  virtual bool remove(const std::wstring& name);
  // A console control event that came during a write takes its course once the write is over:
  // the process ends as Ctrl+C would end it.
  virtual void end_by_event(DWORD event);
};

// Replaces the calls of every write_files in this process while it lives, as
// rom::ScopedFileOps does on POSIX. Scopes nest; not for use from more than one thread.
class ScopedWinOps {
 public:
  explicit ScopedWinOps(WinOps& ops);
  ~ScopedWinOps();
  ScopedWinOps(const ScopedWinOps&) = delete;
  ScopedWinOps& operator=(const ScopedWinOps&) = delete;

 private:
  WinOps* previous_;
};

WinOps& current_ops();

// The file whose lock stands for a folder's, known by the folder's volume serial number and
// file index: in the user's temporary folder, so that no file is left in the folder itself.
// Runs of one user on one computer see each other's locks.
std::optional<std::wstring> folder_lock_name(DWORD volume, std::uint64_t index);

// Hands `event` (CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT) to the writer's handler as
// the system would, from this thread: for tests, which cannot raise one in a console of their
// own under every host. Returns whether a write was there to take it.
bool deliver_console_event(DWORD event);

}  // namespace rom::win
