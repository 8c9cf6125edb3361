// The Windows side of file_io.h. Every read opens its file through the system's own handle
// (never the C runtime's text mode), so the bytes read are the bytes on disk. Reads call the
// system directly: the seam of win_ops.h is the writer's.
#include <cerrno>

#include "rom_files/file_io.h"
#include "rom_files/win_ops.h"

namespace rom {

Located locate_file(const std::string& name) {
  auto wide = win::wide_name(name);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!wide || !::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data))
    return {};
  return {true, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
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
std::optional<IoError> read_stream(const std::string& path, HANDLE file, std::size_t limit,
                                   Bytes& bytes) {
  char buffer[65536];
  while (bytes.size() < limit) {
    DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
    DWORD got = 0;
    if (!::ReadFile(file, buffer, want, &got, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return std::nullopt;
      return IoError{path, "read", win::errno_from(error)};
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
    return IoError{path, "open", path.empty() ? ENOENT : EINVAL};
  Handle file(::CreateFileW(wide->c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // Windows refuses a folder opened as a file as it refuses a file it may not read.
    DWORD attributes = ::GetFileAttributesW(wide->c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return IoError{path, "read", EISDIR};
    return IoError{path, "open", win::errno_from(error)};
  }
  Bytes bytes;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    if (auto failed = read_stream(path, file.get(), limit + (refuse_longer ? 1 : 0), bytes))
      return *failed;
    if (bytes.size() > limit)
      return IoError{path, "read", EFBIG};
    return bytes;
  }
  BY_HANDLE_FILE_INFORMATION before{};
  if (!::GetFileInformationByHandle(file.get(), &before))
    return IoError{path, "read", win::last_errno()};
  if ((before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return IoError{path, "read", EISDIR};
  const std::uint64_t size = (std::uint64_t{before.nFileSizeHigh} << 32) | before.nFileSizeLow;
  if (located_size && *located_size != size)
    return IoError{path, kChanged, 0};
  if (refuse_longer && size > limit)
    return IoError{path, "read", EFBIG};
  const std::size_t expected = size < limit ? static_cast<std::size_t>(size) : limit;
  bytes.resize(expected);
  std::size_t done = 0;
  while (done < expected) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(expected - done, 1u << 30));
    if (!::ReadFile(file.get(), bytes.data() + done, want, &got, nullptr))
      return IoError{path, "read", win::last_errno()};
    if (got == 0)
      break;
    done += got;
  }
  BY_HANDLE_FILE_INFORMATION after{};
  if (done != expected || !::GetFileInformationByHandle(file.get(), &after) ||
      !same_version(before, after))
    return IoError{path, kChanged, 0};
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
