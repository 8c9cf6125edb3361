// The Windows side of the seam (rom_files/platform.h). How the writer's promises are kept here:
// - Names are UTF-8 and reach the system as UTF-16 (long ones as \\?\ names). "/dev/stdout"
//   and "/dev/stderr" mean the standard handles; a console, NUL or a pipe is written directly.
// - A file's identity is its volume serial number and file index, so case, ".\", 8.3 short
//   names, \\?\ prefixes and junctions are seen through; names in one folder compare case
//   folded.
// - An old file is kept by ReplaceFileW, which carries its attributes, ACL and streams over
//   and leaves it under a second name; a new one is moved in place with write-through.
// - A folder's lock is LockFileEx on a file named after the folder's identity in the user's
//   temporary folder (win_names.h), so no file is left in the folder itself; the file goes when
//   the last run that holds it open closes it.
// - The console's control events (Ctrl+C, Ctrl+Break, closing it) stand for the signals.
#include <io.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <vector>

#include "rom_common/io_error.h"
#include "rom_files/answers.h"
#include "rom_files/command_line.h"
#include "rom_files/platform.h"
#include "rom_files/win_names.h"

namespace files {

namespace {

// ---- console control events

std::atomic<DWORD> caught_event{0};  // the event + 1
std::atomic<int> holds{0};
HANDLE write_over = nullptr;  // set when the outermost hold ends, for a closing console

BOOL WINAPI note_event(DWORD event) {
  if (holds == 0)
    return FALSE;
  caught_event = event + 1;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process when this returns: the write is finished or undone first,
    // within the few seconds the system gives.
    ::WaitForSingleObject(write_over, 4000);
    return FALSE;
  }
  return TRUE;
}

// The outermost hold installs the handler; an event that came takes its course as it ends.
class HeldEvents : public SignalHold {
 public:
  HeldEvents() : outermost_(holds.fetch_add(1) == 0) {
    if (!outermost_)
      return;
    if (write_over == nullptr)
      write_over = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ResetEvent(write_over);
    caught_event = 0;
    installed_ = ::SetConsoleCtrlHandler(note_event, TRUE) != 0;
  }
  ~HeldEvents() override {
    --holds;
    if (!outermost_)
      return;
    ::SetEvent(write_over);
    if (installed_)
      ::SetConsoleCtrlHandler(note_event, FALSE);
    if (DWORD event = caught_event.exchange(0))
      writer_platform().end_by_signal(static_cast<int>(event - 1));
  }
  HeldEvents(const HeldEvents&) = delete;
  HeldEvents& operator=(const HeldEvents&) = delete;

 private:
  bool outermost_;
  bool installed_ = false;
};

// ---- files

HANDLE create_file(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  return ::CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// LockFileEx on the whole file, without waiting: it fails at once with ERROR_LOCK_VIOLATION
// while another holds a lock that excludes it.
bool lock_now(HANDLE file, bool exclusive) {
  OVERLAPPED whole{};
  DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  return ::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

bool unlock_whole(HANDLE file) {
  OVERLAPPED whole{};
  return ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

bool move_file(const std::wstring& from, const std::wstring& to, DWORD flags) {
  return ::MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kPollMs = 5;
// Seconds between 1601, where Windows counts from, and 1970.
constexpr std::int64_t kEpochGap100ns = 116444736000000000;

HANDLE native(Handle handle) {
  return reinterpret_cast<HANDLE>(handle.value);
}

Handle wrap(HANDLE handle) {
  return Handle{reinterpret_cast<std::intptr_t>(handle)};
}

Outcome<Handle> opened(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE)
    return {{}, win::last_errno()};
  return {wrap(handle), 0};
}

int done(bool ok) {
  return ok ? 0 : win::last_errno();
}

std::uint64_t joined(DWORD high, DWORD low) {
  return (std::uint64_t{high} << 32) | low;
}

// The name as the system takes it; EINVAL for one that is no UTF-8 or holds a zero byte,
// rom::kErrorIsDevice for one that leads to a device other than CON or NUL.
Outcome<std::wstring> wide(const std::string& path) {
  if (path.empty())
    return {{}, ENOENT};
  auto name = win::wide_name(path);
  if (!name)
    return {{}, EINVAL};
  // Opening one would talk to a serial port or printer, or wait on it for ever.
  const bool prefixed = name->starts_with(L"\\\\?\\") && !path.starts_with("\\\\?\\");
  if (win::names_a_device(prefixed ? name->substr(4) : *name))
    return {{}, rom::kErrorIsDevice};
  return {std::move(*name), 0};
}

Outcome<FileStatus> status_of(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE || file == nullptr)
    return {{}, EBADF};
  FileStatus status;
  const DWORD type = ::GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
      return {{}, win::last_errno()};
    status.kind = type == FILE_TYPE_PIPE   ? FileKind::kPipe
                  : type == FILE_TYPE_CHAR ? FileKind::kDevice
                                           : FileKind::kOther;
    status.identified = false;
    return {status, 0};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info))
    return {{}, win::last_errno()};
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    status.kind = FileKind::kLink;  // seen only where links are not followed
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    status.kind = FileKind::kFolder;
  else
    status.kind = FileKind::kRegular;
  status.id = FileId{info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow)};
  status.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
  const auto written = static_cast<std::int64_t>(
      joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  status.modified_ns = (written - kEpochGap100ns) * 100;
  status.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  status.links = info.nNumberOfLinks;
  return {status, 0};
}

// Opens for status only: no access asked, every sharing allowed, folders too.
HANDLE open_for_status(const std::wstring& name, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool is_folder(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// How many of the bytes are whole UTF-8 characters: all but a last one cut short.
std::size_t whole_characters(std::span<const std::uint8_t> bytes) {
  std::size_t start = bytes.size();
  while (start > 0 && bytes.size() - start < 3 && (bytes[start - 1] & 0xC0) == 0x80)
    --start;
  if (start == 0)
    return bytes.size();
  const std::uint8_t lead = bytes[start - 1];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return bytes.size() - (start - 1) < length ? start - 1 : bytes.size();
}

class WinPlatform : public Platform {
 public:
  std::optional<Handle> descriptor_named(const std::string& path) override {
    if (path == "/dev/stdout")
      return wrap(::GetStdHandle(STD_OUTPUT_HANDLE));
    if (path == "/dev/stderr")
      return wrap(::GetStdHandle(STD_ERROR_HANDLE));
    return std::nullopt;
  }

  Handle descriptor(int fd) override {
    return Handle{static_cast<std::intptr_t>(::_get_osfhandle(fd))};
  }

  Outcome<Handle> open(const std::string& path, OpenFor how) override {
    auto name = wide(path);
    if (!name)
      return {{}, name.error};
    const std::wstring& w = name.value;
    switch (how) {
      case OpenFor::kLookUp:
        return look_up(w);
      case OpenFor::kLookUpFolder: {
        HANDLE folder = open_for_status(w, true);
        if (folder != INVALID_HANDLE_VALUE && !is_folder(folder)) {
          ::CloseHandle(folder);
          return {{}, ENOTDIR};
        }
        return opened(folder);
      }
      case OpenFor::kReading:
        return opened(
            create_file(w, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
      case OpenFor::kWriting:
        return opened(
            create_file(w, GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
      case OpenFor::kCreating:
        return opened(create_file(w, GENERIC_WRITE, kShareAll, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL));
      case OpenFor::kCreatingNew:
        return opened(create_file(w, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
      case OpenFor::kLocking:
        return open_lock(w);
    }
    return {{}, EINVAL};
  }

  Outcome<Handle> reopen(Handle looked_up, const std::string& path, OpenFor how) override {
    HANDLE found = native(looked_up);
    if (is_folder(found))
      return {{}, EISDIR};
    // A pipe was opened for writing already, as it was looked up: its server waits for one
    // connection only.
    if (::GetFileType(found) == FILE_TYPE_PIPE) {
      HANDLE copy = INVALID_HANDLE_VALUE;
      if (!::DuplicateHandle(::GetCurrentProcess(), found, ::GetCurrentProcess(), &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
        return {{}, win::last_errno()};
      return {wrap(copy), 0};
    }
    if (how != OpenFor::kWriting || ::GetFileType(found) == FILE_TYPE_DISK)
      return open(path, how);
    // A console or another device: shared as the console shares itself.
    auto name = wide(path);
    if (!name)
      return {{}, name.error};
    return opened(create_file(name.value, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  }

  int close(Handle handle) override { return done(::CloseHandle(native(handle)) != 0); }
  void release(Handle handle) override {
    unlock_whole(native(handle));  // a folder's lock, if held
    ::CloseHandle(native(handle));
  }

  Outcome<FileStatus> status(const std::string& path, bool follow) override {
    auto name = wide(path);
    if (!name)
      return {{}, name.error};
    if (name.value.starts_with(L"\\\\.\\pipe\\"))
      return pipe_status(name.value);
    HANDLE file = open_for_status(name.value, follow);
    if (file == INVALID_HANDLE_VALUE)
      return {{}, win::last_errno()};
    auto status = status_of(file);
    ::CloseHandle(file);
    return status;
  }
  Outcome<FileStatus> status(Handle handle) override { return status_of(native(handle)); }
  // No folder here is sticky, so the writer never needs a link's text to judge it.
  Outcome<std::string> read_link(const std::string&) override { return {{}, EINVAL}; }

  // The final name, links and junctions resolved; where the system gives none, the full name
  // it was opened by.
  std::optional<std::string> kernel_name(Handle handle, const std::string& opened_as) override {
    std::wstring name(32768, L'\0');
    DWORD size = ::GetFinalPathNameByHandleW(native(handle), name.data(),
                                             static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (size > 0 && size < name.size()) {
      name.resize(size);
      // Said as the user would say it where the old limit allows it: wide_name gives a long
      // name its prefix back.
      if (name.starts_with(L"\\\\?\\UNC\\") && size - 6 < MAX_PATH - 12)
        name = L"\\\\" + name.substr(8);
      else if (name.starts_with(L"\\\\?\\") && size - 4 < MAX_PATH - 12)
        name = name.substr(4);
      return win::utf8_name(name);
    }
    auto typed = wide(opened_as);
    if (!typed)
      return std::nullopt;
    return win::utf8_name(win::full_name(typed.value).value_or(typed.value));
  }

  // A pipe is read only once bytes are there, so a read never waits.
  Outcome<std::size_t> read(Handle handle, std::span<std::uint8_t> into) override {
    HANDLE file = native(handle);
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    if (::GetFileType(file) == FILE_TYPE_PIPE) {
      DWORD ready = 0;
      if (::PeekNamedPipe(file, nullptr, 0, nullptr, &ready, nullptr)) {
        if (ready == 0)
          return {0, EAGAIN};
        want = std::min(want, ready);
      }  // else the writer has gone: the read tells the end
    }
    DWORD got = 0;
    if (!::ReadFile(file, into.data(), want, &got, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return {0, 0};
      return {0, win::errno_from(error)};
    }
    return {got, 0};
  }
  int wait_readable(Handle handle, int wait_ms) override {
    HANDLE file = native(handle);
    if (::GetFileType(file) != FILE_TYPE_PIPE)
      return 0;
    for (int waited = 0;; waited += static_cast<int>(kPollMs)) {
      DWORD ready = 0;
      if (!::PeekNamedPipe(file, nullptr, 0, nullptr, &ready, nullptr) || ready > 0)
        return 0;
      if (waited >= wait_ms)
        return ETIMEDOUT;
      ::Sleep(kPollMs);
    }
  }
  Outcome<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override {
    DWORD wrote = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD mode = 0;
    if (::GetConsoleMode(native(handle), &mode)) {
      // Text for a console as UTF-16, whole characters at a time, so names show as typed.
      const std::size_t whole = whole_characters(bytes.first(want));
      if (whole > 0) {
        const std::wstring wide =
            win::wide_text(std::string(reinterpret_cast<const char*>(bytes.data()), whole));
        if (!::WriteConsoleW(native(handle), wide.data(), static_cast<DWORD>(wide.size()), &wrote,
                             nullptr))
          return {0, win::last_errno()};
        return {whole, 0};
      }
    }
    if (!::WriteFile(native(handle), bytes.data(), want, &wrote, nullptr))
      return {0, win::last_errno()};
    return {wrote, 0};
  }
  // A write to a pipe or console waits until it is taken: there is no room to wait for.
  int wait_writable(Handle, int) override { return 0; }
  int set_waiting(Handle) override { return 0; }
  int sync(Handle handle) override { return done(::FlushFileBuffers(native(handle)) != 0); }
  // Every move and replace in a folder was made with write-through: there is no folder to sync.
  int sync_folder(Handle) override { return 0; }

  // ReplaceFileW carries the old file's attributes, ACL and streams over; a new file takes its
  // folder's inherited ones.
  int set_mode(Handle, std::uint32_t) override { return 0; }
  int set_owner(Handle, std::uint32_t, std::uint32_t) override { return 0; }
  int copy_extended_attributes(const std::string&, Handle) override { return 0; }

  int try_lock(Handle folder, LockKind kind) override {
    if (lock_now(native(folder), kind == LockKind::kExclusive))
      return 0;
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? EWOULDBLOCK : win::last_errno();
  }
  int unlock(Handle folder) override { return done(unlock_whole(native(folder))); }

  // A drive's root holds no "." nor "..": there the search may find nothing at all.
  Outcome<std::vector<std::string>> folder_entries(const std::string& path) override {
    auto name = wide(path);
    if (!name)
      return {{}, name.error};
    std::wstring pattern = name.value;
    if (!pattern.ends_with(L'\\') && !pattern.ends_with(L':'))
      pattern += L'\\';
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW((pattern + L'*').c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND)
        return {{}, win::errno_from(error)};
      auto folder = status(path, true);
      if (!folder)
        return {{}, folder.error};
      return {{}, folder.value.kind == FileKind::kFolder ? 0 : ENOTDIR};
    }
    std::vector<std::string> names;
    do {
      const std::wstring entry = found.cFileName;
      if (entry != L"." && entry != L"..")
        names.push_back(win::utf8_name(entry));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return {std::move(names), error == ERROR_NO_MORE_FILES ? 0 : win::errno_from(error)};
  }
  int make_folder(const std::string& path) override {
    auto name = wide(path);
    return name ? done(::CreateDirectoryW(name.value.c_str(), nullptr)) : name.error;
  }
  int remove_folder(const std::string& path) override {
    auto name = wide(path);
    return name ? done(::RemoveDirectoryW(name.value.c_str())) : name.error;
  }

  int rename(const std::string& from, const std::string& to) override {
    auto source = wide(from);
    auto target = wide(to);
    if (!source || !target)
      return source ? target.error : source.error;
    return done(
        move_file(source.value, target.value, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }
  int remove(const std::string& path) override {
    auto name = wide(path);
    return name ? done(::DeleteFileW(name.value.c_str()) != 0) : name.error;
  }
  int hard_link(const std::string& from, const std::string& to) override {
    auto source = wide(from);
    auto target = wide(to);
    if (!source || !target)
      return source ? target.error : source.error;
    return done(::CreateHardLinkW(target.value.c_str(), source.value.c_str(), nullptr));
  }

  bool replace_keeps_old() override { return true; }
  int replace(const std::string& from, const std::string& to, const std::string& keep_as,
              bool& old_left) override {
    old_left = false;
    auto source = wide(from);
    auto target = wide(to);
    auto kept = wide(keep_as);
    if (!source || !target || !kept)
      return EINVAL;
    // `to` gets `from`'s bytes and keeps its own attributes, ACL and streams.
    if (::ReplaceFileW(target.value.c_str(), source.value.c_str(), kept.value.c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
      return 0;
    const DWORD error = ::GetLastError();
    // The old file was moved aside but the new one not put in its place.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
        !move_file(kept.value, target.value, MOVEFILE_WRITE_THROUGH))
      old_left = true;
    return win::errno_from(error);
  }

  std::pair<std::string, std::string> split_name(const std::string& path) override {
    auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
      if (path.size() >= 2 && path[1] == ':')  // "C:x": in the drive's current folder
        return {path.substr(0, 2) + ".", path.substr(2)};
      return {".", path};
    }
    std::string dir = path.substr(0, slash == 0 ? 1 : slash);
    if (dir.ends_with(':'))
      dir += '\\';  // "C:" alone is the drive's current folder, not its root
    return {dir, path.substr(slash + 1)};
  }
  // "C:" and a name: the name in the drive's current folder.
  std::string join(const std::string& dir, const std::string& name) override {
    if (dir.empty() || dir.ends_with('\\') || dir.ends_with('/') ||
        (dir.size() == 2 && dir[1] == ':'))
      return dir + name;
    return dir + "\\" + name;
  }
  std::string name_key(const std::string& name) override {
    auto w = win::wide_name(name);
    if (!w)
      return name;
    ::CharUpperBuffW(w->data(), static_cast<DWORD>(w->size()));
    return win::utf8_name(*w);
  }

  std::uint32_t creation_mask() override { return 0; }
  std::uint32_t user() override { return 0; }
  std::uint64_t process_id() override { return ::GetCurrentProcessId(); }
  void pause_briefly() override { ::Sleep(kPollMs); }

  std::unique_ptr<SignalHold> hold_signals() override { return std::make_unique<HeldEvents>(); }
  bool signal_came() override { return caught_event != 0; }
  // What the system's own handler does for Ctrl+C and Ctrl+Break.
  void end_by_signal(int) override { ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

 private:
  // A device's own name, a pipe's among them, is opened for writing at once: a pipe opened
  // only to ask what it is would take the place of the one connection its server waits for.
  // The console (CON, CONOUT$) opens for writing only, never for a status query.
  Outcome<Handle> look_up(const std::wstring& name) {
    if (name.starts_with(L"\\\\.\\")) {
      HANDLE device = create_file(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
      if (device == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return {{}, win::last_errno()};
      if (device != INVALID_HANDLE_VALUE && ::GetFileType(device) != FILE_TYPE_DISK)
        return {wrap(device), 0};
      if (device != INVALID_HANDLE_VALUE)
        ::CloseHandle(device);
    }
    HANDLE found = open_for_status(name, true);
    if (found != INVALID_HANDLE_VALUE)
      return {wrap(found), 0};
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      HANDLE device = create_file(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
      if (device != INVALID_HANDLE_VALUE && ::GetFileType(device) == FILE_TYPE_CHAR)
        return {wrap(device), 0};
      if (device != INVALID_HANDLE_VALUE)
        ::CloseHandle(device);
    }
    return {{}, win::errno_from(error)};
  }

  // A pipe's status without opening it: an open would take the one connection its server
  // waits for. One whose server is busy with another client is there all the same.
  static Outcome<FileStatus> pipe_status(const std::wstring& name) {
    if (!::WaitNamedPipeW(name.c_str(), 1) && ::GetLastError() != ERROR_SEM_TIMEOUT)
      return {{}, win::last_errno()};
    FileStatus status;
    status.kind = FileKind::kPipe;
    status.identified = false;
    return {status, 0};
  }

  // The lock file that stands for the folder, opened as the system's own call, as POSIX opens
  // a folder to lock it.
  Outcome<Handle> open_lock(const std::wstring& folder_name) {
    HANDLE folder = open_for_status(folder_name, true);
    if (folder == INVALID_HANDLE_VALUE)
      return {{}, win::last_errno()};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = is_folder(folder) && ::GetFileInformationByHandle(folder, &info);
    ::CloseHandle(folder);
    if (!known)
      return {{}, ENOTDIR};
    auto name = win::folder_lock_name(info.dwVolumeSerialNumber,
                                      joined(info.nFileIndexHigh, info.nFileIndexLow));
    if (!name)
      return {{}, win::last_errno()};
    // Removed as the last run that has it open closes it, so none is left when runs end. While
    // its removal is pending the name cannot be opened: a moment later it can be made anew.
    constexpr int kPendingTries = 400;  // two seconds
    for (int tries = 0;; ++tries) {
      HANDLE lock =
          ::CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (lock != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED ||
          tries == kPendingTries)
        return opened(lock);
      ::Sleep(kPollMs);
    }
  }
};

}  // namespace

Platform& system_platform() {
  static WinPlatform platform;
  return platform;
}

// The C runtime's argv is in the ANSI code page, which cannot hold every name.
std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; words != nullptr && i < count; ++i)
    args.push_back(win::utf8_name(words[i]));
  ::LocalFree(words);
  return args;
}

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Text for a console, given to it as UTF-16 so a name shows as typed whatever the code page. A
// character whose bytes come in two writes waits for its last byte.
class ConsoleTextBuf : public std::streambuf {
 public:
  explicit ConsoleTextBuf(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return write_whole_characters() ? count : 0;
  }
  int sync() override { return write_whole_characters() ? 0 : -1; }

 private:
  bool write_whole_characters() {
    const std::size_t whole = whole_characters(
        std::span(reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()));
    const std::wstring wide = win::wide_text(pending_.substr(0, whole));
    pending_.erase(0, whole);
    DWORD wrote = 0;
    for (std::size_t at = 0; at < wide.size(); at += wrote) {
      if (!::WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(wide.size() - at), &wrote,
                           nullptr) ||
          wrote == 0) {
        errno = win::last_errno();
        return false;
      }
    }
    return true;
  }

  HANDLE console_;
  std::string pending_;
};

std::ostream& text_stream(DWORD which, std::ostream& otherwise) {
  HANDLE handle = ::GetStdHandle(which);
  if (!is_console(handle))
    return otherwise;
  static ConsoleTextBuf* buffers[2] = {nullptr, nullptr};
  static std::ostream* streams[2] = {nullptr, nullptr};
  const int slot = which == STD_OUTPUT_HANDLE ? 0 : 1;
  if (streams[slot] == nullptr) {
    buffers[slot] = new ConsoleTextBuf(handle);  // lives as long as the process
    streams[slot] = new std::ostream(buffers[slot]);
  }
  return *streams[slot];
}

}  // namespace

// A console is read as it gives typed text, UTF-16; anything else as bytes, from its handle,
// so no code page and no text mode stand between.
std::istream& answers_in() {
  static HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  static AnswerBuf buffer(
      is_console(input) ? AnswerBuf::Source::kConsole : AnswerBuf::Source::kBytes,
      [](std::span<std::uint8_t> into) -> std::size_t {
        DWORD got = 0;
        if (is_console(input)) {
          if (!::ReadConsoleW(input, into.data(), static_cast<DWORD>(into.size() / 2), &got,
                              nullptr))
            return 0;
          return got * 2;
        }
        if (!::ReadFile(input, into.data(), static_cast<DWORD>(into.size()), &got, nullptr))
          return 0;
        return got;
      });
  static std::istream in(&buffer);
  return in;
}

std::ostream& text_out() {
  return text_stream(STD_OUTPUT_HANDLE, std::cout);
}

std::ostream& text_err() {
  return text_stream(STD_ERROR_HANDLE, std::cerr);
}

namespace win {

bool deliver_console_event(DWORD event) {
  if (holds == 0)
    return false;
  caught_event = event + 1;
  return true;
}

}  // namespace win

}  // namespace files
