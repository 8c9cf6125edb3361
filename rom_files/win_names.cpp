/*
 * Turns names and error codes between the forms the callers use and the forms Windows takes. The
 * functions keep no state of their own, but relative names are resolved through full_name against
 * the process's current folder, so those results change with it. Both wide_name and names_a_device
 * lean on full_name; the lock name is built from numbers, so every spelling of one folder leads to
 * the same lock.
 */
#include "rom_files/win_names.h"

#include <cerrno>
#include <cwchar>

namespace files::win {

// Many codes fall on one errno value, so the way back is lost: a file that another process holds
// open (ERROR_SHARING_VIOLATION) reads as EACCES, just as a refused permission does.
int errno_from(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    // A code with no case of its own still counts as a failure, never as 0.
    default:
      return EIO;
  }
}

// Works on the text of the name alone, so the file need not exist.
std::optional<std::wstring> full_name(const std::wstring& name) {
  DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return std::nullopt;
  std::wstring full(size, L'\0');
  // The first call counts the closing zero, the second does not: for a.txt in C:\w they give 11
  // and 10, and the resize drops the spare character.
  size = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return full;
}

bool names_a_device(const std::wstring& name) {
  if (name.starts_with(L"\\\\.\\") || name.starts_with(L"\\\\?\\"))
    return false;
  // Each part is resolved by itself, so a device name in the middle is found too: in logs\aux\x,
  // logs becomes an ordinary path, aux becomes \\.\aux, and the answer is true.
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find_first_of(L"\\/", start);
    const bool last = end == std::wstring::npos;
    if (last)
      end = name.size();
    const std::wstring part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == L"." || part == L"..")
      continue;
    auto full = full_name(part);
    if (!full || !full->starts_with(L"\\\\.\\"))
      continue;
    const std::wstring device = full->substr(4);
    // CON followed by a separator is not the last part, so it counts as a device.
    if (last && (::CompareStringOrdinal(device.c_str(), -1, L"CON", -1, TRUE) == CSTR_EQUAL ||
                 ::CompareStringOrdinal(device.c_str(), -1, L"NUL", -1, TRUE) == CSTR_EQUAL))
      return false;
    return true;
  }
  return false;
}

std::optional<std::wstring> wide_name(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos)
    return std::nullopt;
  const int size = static_cast<int>(name.size());
  int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (count <= 0)
    return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), count);
  for (wchar_t& c : wide) {
    if (c == L'/')
      c = L'\\';
  }
  // 12 characters short of the limit: room for a temporary file's name beside it.
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
    return wide;
  auto absolute = full_name(wide);
  if (!absolute)
    return wide;
  const std::wstring& full = *absolute;
  // A share needs its own form: \\server\share\x becomes \\?\UNC\server\share\x, its two leading
  // backslashes dropped.
  if (full.starts_with(L"\\\\"))
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string utf8_name(const std::wstring& name) {
  const int size = static_cast<int>(name.size());
  int count = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  // Empty or failed conversions both give an empty string.
  std::string narrow(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
  if (count > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

std::wstring wide_text(const std::string& text) {
  const int size = static_cast<int>(text.size());
  int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0)
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
  return wide;
}

std::optional<std::wstring> folder_lock_name(DWORD volume, std::uint64_t index) {
  wchar_t temp[MAX_PATH + 1];
  DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
  if (size == 0 || size > MAX_PATH)
    return std::nullopt;
  std::wstring folder = std::wstring(temp, size) + L"dunmarrow-locks";
  // The folder may be there from an earlier run or be made by another at this moment; either is
  // fine.
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return std::nullopt;
  wchar_t name[48];
  // Fixed widths give 31 characters, within the 48: volume 0x1a2b and index 5 make
  // \00001a2b-0000000000000005.lock. Runs exclude each other only while they agree on this format.
  std::swprintf(name, 48, L"\\%08lx-%016llx.lock", static_cast<unsigned long>(volume),
                static_cast<unsigned long long>(index));
  return folder + name;
}

}  // namespace files::win
