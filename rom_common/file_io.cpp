/*
 * Reads the start of a file into a padded buffer through POSIX calls, and compares two names by
 * what they lead to. Read failures come back as values holding errno.
 */
#include "rom_common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace rom {

std::string IoError::reason() const {
  if (code == 0)
    return action;
  return std::strerror(code);
}

Result<Prefix> read_prefix(const std::string& path, std::size_t count) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return IoError{path, "open", errno};
  // Filled up front, so a short file needs no padding later: 5 bytes present for a count of 8
  // leave three of kPastEnd.
  Prefix prefix{Bytes(count, kPastEnd), 0};
  while (prefix.present < count) {
    ssize_t n = ::read(fd, prefix.bytes.data() + prefix.present, count - prefix.present);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // errno is saved before close, which may overwrite it.
      IoError error{path, "read", errno};
      ::close(fd);
      return error;
    }
    if (n == 0)
      break;
    prefix.present += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return prefix;
}

namespace {

struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;
};

// An existing file is known by device and inode, which its links share; a new one only by its
// path, with links in the folders that exist resolved.
FileKey key_of(const std::string& path) {
  FileKey key;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    key.exists = true;
    key.device = st.st_dev;
    key.inode = st.st_ino;
    return key;
  }
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  auto resolved =
      ec ? std::filesystem::path(path) : std::filesystem::weakly_canonical(absolute, ec);
  key.resolved = (ec ? absolute : resolved).lexically_normal().string();
  return key;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  FileKey ka = key_of(a);
  FileKey kb = key_of(b);
  if (ka.exists != kb.exists)
    return false;
  if (ka.exists)
    return ka.device == kb.device && ka.inode == kb.inode;
  return ka.resolved == kb.resolved;
}

}  // namespace rom
