// Reading outside files safely, and locating them. Failures carry the file's name and the
// operating system's reason; nothing here prints.
//
// Every read opens its file without waiting (a named pipe nobody writes to never blocks), checks
// what kind of file the descriptor it opened is, and reads only from that descriptor:
// - a folder fails with EISDIR;
// - a regular file is read up to the count asked for; the bytes read are counted against the
//   size the file had when it was opened (and, when given, when it was located), and a file
//   that changes size or is modified while it is read fails ("the file changed while it was
//   read"), so a read never mixes two versions of a file. A regular file of size 0 is read like
//   a stream: the kernel's files in /proc and /sys say 0 whatever they hold;
// - anything else (a pipe, a terminal, a device) is read to its end or to the count asked for.
//   A pipe that nothing writes to fails with ENXIO; one whose writer sends nothing for
//   kInputWaitMs fails with EAGAIN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rom_common/bytes.h"
#include "rom_common/io_error.h"
#include "rom_common/result.h"

namespace files {

// How long a read waits for a pipe or a device to send its next bytes.
inline constexpr int kInputWaitMs = 2000;

struct Located {
  bool found = false;  // false whenever the status query failed, for whatever reason
  std::uint64_t size = 0;
  int error = 0;        // errno of the failed query: ENOENT for a name that leads nowhere
  bool folder = false;  // found, and a folder
};

// Asks the file system for the status of the name exactly as typed; opens nothing.
Located locate_file(const std::string& name);

// "not found" for a name that leads to no file, else the system's reason (a loop of links, a
// folder this process may not search, a device on Windows, named from `name`).
std::string not_located_reason(const Located& located, const std::string& name = {});

// The longest a run waits for a folder's lock (held by another run of the suite, or by anyone
// who can open the folder) before it gives up, having written nothing: the environment's
// DUNMARROW_WAIT_LIMIT in seconds (a number above 0, fractions allowed), else 30 seconds. A
// non-regular output holds its folders' locks at most this long in all, however it trickles.
std::int64_t wait_limit_ms();
inline constexpr const char* kWaitLimitVariable = "DUNMARROW_WAIT_LIMIT";
inline constexpr std::int64_t kDefaultWaitLimitMs = 30'000;

// How long a wait for a lock lasts before it is told of.
inline constexpr std::int64_t kLockWaitToldAfterMs = 1000;

// A wait for a folder's lock, as its hook is told of it.
struct LockWait {
  std::string folder;  // as the user would name it, with its separator at the end: "shared/"
  std::int64_t waited_ms = 0;
  std::int64_t limit_ms = 0;
  bool first = true;   // the first time this wait is told of
  bool ended = false;  // the wait is over (the lock taken or the wait given up): told once, and
                       // only of a wait that was told of before
};

// "waiting for shared/: another run is reading or writing there"
std::string waiting_text(const LockWait& wait);
// The reason of a wait given up: "gave up waiting for shared/ after 30 seconds: another run is
// reading or writing there" (ETIMEDOUT), "the wait for shared/ was cancelled" (ECANCELED).
std::string given_up_text(const std::string& folder, int code);

// Told of a wait for a lock from one second into it, every few milliseconds until it ends, and
// once more as it ends, in the thread that waits; false gives the wait up (a window's Cancel),
// which then fails with ECANCELED.
using LockWaitHook = std::function<bool(const LockWait&)>;

// Puts a hook in place for every wait of this process while it lives; scopes nest and the
// innermost wins. Without one, a wait is silent, and still ends at the limit.
class ScopedLockWaitHook {
 public:
  explicit ScopedLockWaitHook(LockWaitHook hook);
  ~ScopedLockWaitHook();
  ScopedLockWaitHook(const ScopedLockWaitHook&) = delete;
  ScopedLockWaitHook& operator=(const ScopedLockWaitHook&) = delete;

 private:
  friend bool tell_lock_wait(const LockWait& wait);
  LockWaitHook hook_;
  ScopedLockWaitHook* previous_;
};

class FolderLocks;

// Shared locks on the folders that hold a run's inputs, held from locating the first input to
// the end of reading the last. The suite's writer (write_files) holds the same folders' locks
// exclusively while it replaces files in them, so a run that reads under these locks reads its
// set whole: as it was before a write or as it is after it, never a mix. Taken in the writer's
// fixed order, so readers and writers never wait for each other in a circle. Readers that take
// no such lock (other programs) may still see a set half replaced, each file old or new whole.
class InputLocks {
 public:
  InputLocks();
  ~InputLocks();
  InputLocks(const InputLocks&) = delete;
  InputLocks& operator=(const InputLocks&) = delete;

  // Takes the lock of the folder that holds the regular file `name` leads to, links followed,
  // waiting while a writer holds it, at most the wait limit: the failure (ETIMEDOUT, ECANCELED
  // or EINTR, for reading `name`, its reason naming the folder) when the wait is given up. A
  // name that leads to no regular file, or to a folder this process may not open, takes none.
  std::optional<rom::IoError> add(const std::string& name);

  // Lets every lock go: the end of reading.
  void release();

 private:
  std::unique_ptr<FolderLocks> locks_;
};

struct Prefix {
  rom::Bytes bytes;     // always the requested count; missing bytes are kPastEnd
  std::size_t present;  // how many of them the file really held
};

// Reads the first `count` bytes of a file (see above); a short file is not a failure. With
// `located_size`, a regular file must still have the size it was located with.
rom::Result<Prefix> read_prefix(const std::string& path, std::size_t count,
                                std::optional<std::uint64_t> located_size = std::nullopt);

// Reads a whole file of at most `limit` bytes; a longer one fails with EFBIG.
rom::Result<rom::Bytes> read_whole_file(const std::string& path, std::uint64_t limit,
                                        std::optional<std::uint64_t> located_size = std::nullopt);

}  // namespace files
