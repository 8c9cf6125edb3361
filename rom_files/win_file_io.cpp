// The Windows side of file_io.h. Every read opens its file through the system's own handle
// (never the C runtime's text mode), so the bytes read are the bytes on disk. Reads call the
// system directly: the seam of win_ops.h is the writer's.
#include <cerrno>
#include <memory>
#include <vector>

#include "rom_files/file_io.h"
#include "rom_files/win_ops.h"

namespace rom {

Located locate_file(const std::string& name) {
  auto wide = win::wide_name(name);
  if (!wide)
    return {false, 0, name.empty() ? ENOENT : EINVAL};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data))
    return {false, 0, win::last_errno()};
  return {true, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, 0};
}

std::string not_located_reason(const Located& located) {
  if (located.error == ENOENT || located.error == 0)
    return "not found";
  return IoError{"", "locate", located.error, {}}.reason();
}

// The lock files of the folders that hold a run's inputs, held shared (win_ops.h): a reader
// waits while a writer holds one, and a writer never waits holding any, so no two runs wait for
// each other in a circle.
class FolderLocks {
 public:
  FolderLocks() = default;
  ~FolderLocks() { release(); }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

  void add(DWORD volume, std::uint64_t index) {
    for (const Held& held : held_) {
      if (held.volume == volume && held.index == index)
        return;
    }
    auto name = win::folder_lock_name(volume, index);
    if (!name)
      return;
    HANDLE file = ::CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return;
    OVERLAPPED whole{};
    if (!::LockFileEx(file, 0, 0, MAXDWORD, MAXDWORD, &whole)) {
      ::CloseHandle(file);
      return;
    }
    held_.push_back({volume, index, file});
  }

  void release() {
    for (const Held& held : held_) {
      OVERLAPPED whole{};
      ::UnlockFileEx(held.file, 0, MAXDWORD, MAXDWORD, &whole);
      ::CloseHandle(held.file);
    }
    held_.clear();
  }

 private:
  struct Held {
    DWORD volume;
    std::uint64_t index;
    HANDLE file;
  };
  std::vector<Held> held_;
};

InputLocks::InputLocks() : locks_(std::make_unique<FolderLocks>()) {}

InputLocks::~InputLocks() = default;

void InputLocks::add(const std::string& name) {
  auto wide = win::wide_name(name);
  if (!wide)
    return;
  HANDLE file =
      ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  // The folder of the file the name leads to, links and junctions followed.
  std::wstring real(32768, L'\0');
  DWORD size = ::GetFileType(file) == FILE_TYPE_DISK
                   ? ::GetFinalPathNameByHandleW(file, real.data(), 32768, FILE_NAME_NORMALIZED)
                   : 0;
  ::CloseHandle(file);
  if (size == 0 || size >= real.size())
    return;
  real.resize(size);
  std::wstring folder_name = real.substr(0, real.find_last_of(L'\\'));
  if (folder_name.size() == 6 && folder_name.ends_with(L':'))
    folder_name += L'\\';  // \\?\C: alone is no folder
  HANDLE folder =
      ::CreateFileW(folder_name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE)
    return;
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = ::GetFileInformationByHandle(folder, &info) != 0;
  ::CloseHandle(folder);
  if (known)
    locks_->add(info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

void InputLocks::release() {
  locks_->release();
}

namespace {

constexpr const char* kChanged = "the file changed while it was read";

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE)
      ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool same_version(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

// A pipe, a console or a device, read to its end (a pipe's writer closing it) or to `limit`.
// When PeekNamedPipe fails the pipe's writer has gone: ReadFile then tells the end.
constexpr int kPipePollMs = 5;

std::optional<IoError> read_stream(const std::string& path, HANDLE file, bool is_pipe,
                                   std::size_t limit, Bytes& bytes) {
  char buffer[65536];
  while (bytes.size() < limit) {
    DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
    if (is_pipe) {
      // A pipe's read would wait for ever: it is read only once bytes are there, and a writer
      // that sends nothing for kInputWaitMs ends the read.
      DWORD ready = 0;
      int waited = 0;
      while (::PeekNamedPipe(file, nullptr, 0, nullptr, &ready, nullptr) && ready == 0) {
        if (waited >= kInputWaitMs)
          return IoError{path, "read", EAGAIN, {}};
        ::Sleep(kPipePollMs);
        waited += kPipePollMs;
      }
      if (ready > 0)
        want = std::min(want, ready);
    }
    DWORD got = 0;
    if (!::ReadFile(file, buffer, want, &got, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return std::nullopt;
      return IoError{path, "read", win::errno_from(error), {}};
    }
    if (got == 0)
      return std::nullopt;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return std::nullopt;
}

Result<Bytes> read_bounded(const std::string& path, std::size_t limit, bool refuse_longer,
                           std::optional<std::uint64_t> located_size) {
  auto wide = win::wide_name(path);
  if (!wide)
    return IoError{path, "open", path.empty() ? ENOENT : EINVAL, {}};
  Handle file(::CreateFileW(wide->c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // Windows refuses a folder opened as a file as it refuses a file it may not read.
    DWORD attributes = ::GetFileAttributesW(wide->c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return IoError{path, "read", EISDIR, {}};
    return IoError{path, "open", win::errno_from(error), {}};
  }
  Bytes bytes;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    const bool is_pipe = ::GetFileType(file.get()) == FILE_TYPE_PIPE;
    if (auto failed =
            read_stream(path, file.get(), is_pipe, limit + (refuse_longer ? 1 : 0), bytes))
      return *failed;
    if (bytes.size() > limit)
      return IoError{path, "read", EFBIG, {}};
    return bytes;
  }
  BY_HANDLE_FILE_INFORMATION before{};
  if (!::GetFileInformationByHandle(file.get(), &before))
    return IoError{path, "read", win::last_errno(), {}};
  if ((before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return IoError{path, "read", EISDIR, {}};
  const std::uint64_t size = (std::uint64_t{before.nFileSizeHigh} << 32) | before.nFileSizeLow;
  if (located_size && *located_size != size)
    return IoError{path, "read", 0, kChanged};
  if (refuse_longer && size > limit)
    return IoError{path, "read", EFBIG, {}};
  const std::size_t expected = size < limit ? static_cast<std::size_t>(size) : limit;
  bytes.resize(expected);
  std::size_t done = 0;
  while (done < expected) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(expected - done, 1u << 30));
    if (!::ReadFile(file.get(), bytes.data() + done, want, &got, nullptr))
      return IoError{path, "read", win::last_errno(), {}};
    if (got == 0)
      break;
    done += got;
  }
  BY_HANDLE_FILE_INFORMATION after{};
  if (done != expected || !::GetFileInformationByHandle(file.get(), &after) ||
      !same_version(before, after))
    return IoError{path, "read", 0, kChanged};
  return bytes;
}

}  // namespace

Result<Prefix> read_prefix(const std::string& path, std::size_t count,
                           std::optional<std::uint64_t> located_size) {
  auto read = read_bounded(path, count, false, located_size);
  if (!read)
    return read.error();
  Prefix prefix{std::move(read.value()), 0};
  prefix.present = prefix.bytes.size();
  prefix.bytes.resize(count, kPastEnd);
  return prefix;
}

Result<Bytes> read_whole_file(const std::string& path, std::uint64_t limit,
                              std::optional<std::uint64_t> located_size) {
  return read_bounded(path, static_cast<std::size_t>(limit), true, located_size);
}

}  // namespace rom
