#include "rom_files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "rom_files/folder_locks.h"
#include "rom_files/platform.h"

namespace files {

Located locate_file(const std::string& name) {
  auto status = system_platform().status(name, true);
  if (!status)
    return {false, 0, status.error};
  return {true, status.value.size, 0, status.value.kind == FileKind::kFolder};
}

std::string not_located_reason(const Located& located, const std::string& name) {
  if (located.error == ENOENT || located.error == 0)
    return "not found";
  return rom::IoError{name, "locate", located.error, {}}.reason();
}

namespace {

constexpr const char* kAnotherRun = "another run is reading or writing there";

ScopedLockWaitHook* innermost_hook = nullptr;

}  // namespace

std::int64_t wait_limit_ms() {
  auto value = environment_value(kWaitLimitVariable);
  if (!value)
    return kDefaultWaitLimitMs;
  char* end = nullptr;
  const double seconds = std::strtod(value->c_str(), &end);
  // A wrong value waits as if none were given: a typing error must not make every run give up.
  if (end == value->c_str() || *end != '\0' || !(seconds > 0) || seconds > 1e9)
    return kDefaultWaitLimitMs;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * 1000));
}

std::string waiting_text(const LockWait& wait) {
  return "waiting for " + wait.folder + ": " + kAnotherRun;
}

std::string given_up_text(const std::string& folder, int code) {
  if (code == ECANCELED)
    return "the wait for " + folder + " was cancelled";
  if (code != ETIMEDOUT)
    return {};
  const std::int64_t limit = wait_limit_ms();
  const std::string seconds =
      limit % 1000 == 0 ? std::to_string(limit / 1000)
                        : std::to_string(limit / 1000) + "." + std::to_string(limit % 1000 / 100);
  return "gave up waiting for " + folder + " after " + seconds +
         (limit == 1000 ? " second: " : " seconds: ") + kAnotherRun;
}

ScopedLockWaitHook::ScopedLockWaitHook(LockWaitHook hook)
    : hook_(std::move(hook)), previous_(innermost_hook) {
  innermost_hook = this;
}

ScopedLockWaitHook::~ScopedLockWaitHook() {
  innermost_hook = previous_;
}

bool tell_lock_wait(const LockWait& wait) {
  return innermost_hook == nullptr || !innermost_hook->hook_ || innermost_hook->hook_(wait);
}

InputLocks::InputLocks()
    : locks_(std::make_unique<FolderLocks>(system_platform(), LockKind::kShared)) {}

InputLocks::~InputLocks() = default;

std::optional<rom::IoError> InputLocks::add(const std::string& name) {
  Platform& os = system_platform();
  auto named = os.status(name, false);
  if (!named)
    return std::nullopt;
  // A regular file lies in the folder its name says (the folder is locked by what it is, so
  // links on the way make no difference); only a link at the end needs looking up.
  std::optional<std::string> folder;
  if (named.value.kind == FileKind::kRegular) {
    folder = os.split_name(name).first;
  } else if (named.value.kind == FileKind::kLink) {
    auto found = os.open(name, OpenFor::kLookUp);
    if (!found)
      return std::nullopt;
    auto status = os.status(found.value);
    std::optional<std::string> real;
    if (status && status.value.kind == FileKind::kRegular)
      real = os.kernel_name(found.value, name);
    os.release(found.value);
    if (real)
      folder = os.split_name(*real).first;
  }
  if (!folder)
    return std::nullopt;
  const std::string shown = os.join(*folder, "");
  if (int code = locks_->add(*folder, shown))
    return rom::IoError{name, "read", code, given_up_text(shown, code)};
  return std::nullopt;
}

void InputLocks::release() {
  locks_->release();
}

namespace {

constexpr const char* kChanged = "the file changed while it was read";

rom::IoError changed(const std::string& path) {
  return rom::IoError{path, "read", 0, kChanged};
}

// Closes the handle when it ends.
class Opened {
 public:
  Opened(Platform& platform, Handle handle) : platform_(platform), handle_(handle) {}
  ~Opened() {
    if (handle_.open())
      platform_.release(handle_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  Handle get() const { return handle_; }

 private:
  Platform& platform_;
  Handle handle_;
};

bool same_version(const FileStatus& a, const FileStatus& b) {
  return a.size == b.size && a.modified_ns == b.modified_ns;
}

// Reads up to `limit` bytes into `bytes` from a handle that never blocks: waits for more only
// while a writer is there, and at most kInputWaitMs for each next piece.
std::optional<rom::IoError> read_stream(Platform& platform, const std::string& path, Handle handle,
                                        bool is_pipe, std::size_t limit, rom::Bytes& bytes) {
  std::uint8_t buffer[65536];
  while (bytes.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    auto n = platform.read(handle, std::span(buffer, want));
    if (n && n.value > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n.value);
      continue;
    }
    if (n) {
      // The end of a pipe that no one ever wrote to: nothing writes to it.
      if (is_pipe && bytes.empty())
        return rom::IoError{path, "read", ENXIO, {}};
      return std::nullopt;
    }
    if (n.error == EINTR)
      continue;
    if (n.error != EAGAIN)
      return rom::IoError{path, "read", n.error, {}};
    int waited = platform.wait_readable(handle, kInputWaitMs);
    if (waited == ETIMEDOUT)
      return rom::IoError{path, "read", EAGAIN, {}};
    if (waited != 0 && waited != EINTR)
      return rom::IoError{path, "read", waited, {}};
  }
  return std::nullopt;
}

// The bytes of a file up to `limit`; a pipe or device that sends more fails with EFBIG when
// `refuse_longer`, and so does a regular file longer than `limit`, unread.
rom::Result<rom::Bytes> read_bounded(const std::string& path, std::size_t limit, bool refuse_longer,
                                     std::optional<std::uint64_t> located_size) {
  Platform& platform = system_platform();
  auto handle = platform.open(path, OpenFor::kReading);
  if (!handle)
    return rom::IoError{path, "open", handle.error, {}};
  Opened fd(platform, handle.value);
  auto before = platform.status(fd.get());
  if (!before)
    return rom::IoError{path, "read", before.error, {}};
  if (before.value.kind == FileKind::kFolder)
    return rom::IoError{path, "read", EISDIR, {}};
  const bool regular = before.value.kind == FileKind::kRegular;
  const std::uint64_t size = before.value.size;
  if (regular && located_size && *located_size != size)
    return changed(path);
  rom::Bytes bytes;
  // A regular file of size 0 may be a kernel's file (/proc, /sys), whose size says nothing.
  if (!regular || size == 0) {
    const bool is_pipe =
        before.value.kind == FileKind::kPipe || before.value.kind == FileKind::kSocket;
    if (auto failed =
            read_stream(platform, path, fd.get(), is_pipe, limit + (refuse_longer ? 1 : 0), bytes))
      return *failed;
    if (bytes.size() > limit)
      return rom::IoError{path, "read", EFBIG, {}};
    return bytes;
  }
  if (refuse_longer && size > limit)
    return rom::IoError{path, "read", EFBIG, {}};
  const std::size_t expected = size < limit ? static_cast<std::size_t>(size) : limit;
  bytes.resize(expected);
  std::size_t done = 0;
  while (done < expected) {
    auto n = platform.read(fd.get(), std::span(bytes).subspan(done));
    if (!n && n.error == EINTR)
      continue;
    if (!n)
      return rom::IoError{path, "read", n.error, {}};
    if (n.value == 0)
      break;
    done += n.value;
  }
  auto after = platform.status(fd.get());
  if (done != expected || !after || !same_version(before.value, after.value))
    return changed(path);
  return bytes;
}

}  // namespace

rom::Result<Prefix> read_prefix(const std::string& path, std::size_t count,
                                std::optional<std::uint64_t> located_size) {
  auto read = read_bounded(path, count, false, located_size);
  if (!read)
    return read.error();
  Prefix prefix{std::move(read.value()), 0};
  prefix.present = prefix.bytes.size();
  prefix.bytes.resize(count, rom::kPastEnd);
  return prefix;
}

rom::Result<rom::Bytes> read_whole_file(const std::string& path, std::uint64_t limit,
                                        std::optional<std::uint64_t> located_size) {
  return read_bounded(path, static_cast<std::size_t>(limit), true, located_size);
}

}  // namespace files
