#include "rom_files/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rom {

Located locate_file(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0)
    return {};
  return {true, static_cast<std::uint64_t>(st.st_size)};
}

namespace {

constexpr const char* kChanged = "the file changed while it was read";

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool same_version(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads up to `limit` bytes into `bytes` from a descriptor that never blocks: waits for more
// only while a writer is there, and at most kInputWaitMs for each next piece.
std::optional<IoError> read_stream(const std::string& path, int fd, bool is_pipe, std::size_t limit,
                                   Bytes& bytes) {
  char buffer[65536];
  while (bytes.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    ssize_t n = ::read(fd, buffer, want);
    if (n > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
      continue;
    }
    if (n == 0) {
      // The end of a pipe that no one ever wrote to: nothing writes to it.
      if (is_pipe && bytes.empty())
        return IoError{path, "read", ENXIO};
      return std::nullopt;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      return IoError{path, "read", errno};
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, kInputWaitMs);
    if (ready == 0)
      return IoError{path, "read", EAGAIN};
    if (ready < 0 && errno != EINTR)
      return IoError{path, "read", errno};
  }
  return std::nullopt;
}

// The bytes of a file up to `limit`; a pipe or device that sends more fails with EFBIG when
// `refuse_longer`.
// A regular file longer than `limit` fails with EFBIG, unread, when `refuse_longer`.
Result<Bytes> read_bounded(const std::string& path, std::size_t limit, bool refuse_longer,
                           std::optional<std::uint64_t> located_size) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0)
    return IoError{path, "open", errno};
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0)
    return IoError{path, "read", errno};
  if (S_ISDIR(before.st_mode))
    return IoError{path, "read", EISDIR};
  const auto size = static_cast<std::uint64_t>(before.st_size);
  if (S_ISREG(before.st_mode) && located_size && *located_size != size)
    return IoError{path, kChanged, 0};
  Bytes bytes;
  // A regular file of size 0 may be a kernel's file (/proc, /sys), whose size says nothing.
  if (!S_ISREG(before.st_mode) || before.st_size == 0) {
    const bool is_pipe = S_ISFIFO(before.st_mode) || S_ISSOCK(before.st_mode);
    if (auto failed = read_stream(path, fd.get(), is_pipe, limit + (refuse_longer ? 1 : 0), bytes))
      return *failed;
    if (bytes.size() > limit)
      return IoError{path, "read", EFBIG};
    return bytes;
  }
  if (refuse_longer && size > limit)
    return IoError{path, "read", EFBIG};
  const std::size_t expected = size < limit ? static_cast<std::size_t>(size) : limit;
  bytes.resize(expected);
  std::size_t done = 0;
  while (done < expected) {
    ssize_t n = ::read(fd.get(), bytes.data() + done, expected - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return IoError{path, "read", errno};
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  struct stat after {};
  if (done != expected || ::fstat(fd.get(), &after) != 0 || !same_version(before, after))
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
