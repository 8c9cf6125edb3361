// The one writer of every file the suite produces: nothing is ever left half-written.
//
// Each regular output is written to a temporary file beside its target, flushed to disk and
// renamed into place only when every output of the call is complete, so a failure leaves each
// target as it was and no temporary file behind. Should a rename fail, the outputs renamed
// before it are taken back: a file that was there returns (from a hard link kept to it while
// the renames go on), one that was not is removed. A replaced file keeps its mode and, where the
// system allows, its owner. A symbolic link is followed: the file it names is replaced and the
// link stays. A target that exists and is not a regular file (a device, a pipe) is written
// directly and never replaced.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "rom_common/file_io.h"

namespace rom {

// The system calls the writer makes, in one place, so a test can make any of them fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int link(const char* from, const char* to);
};

// The operating system's own calls. write_files takes these to mean "no ops of the caller's
// own", so a ScopedFileOps that is alive replaces them.
FileOps& system_file_ops();

// Replaces the system's calls in every write_files (and write_file) made while it lives, in
// this process, by whatever writer of the suite: the console dialogues and the editors' Save
// alike. A call handed ops other than system_file_ops() keeps them. Scopes nest; the innermost
// wins, and the one before it comes back when it ends. Takes the ops by reference: they must
// outlive the scope. Not for use from more than one thread at a time.
class ScopedFileOps {
 public:
  explicit ScopedFileOps(FileOps& ops);
  ~ScopedFileOps();
  ScopedFileOps(const ScopedFileOps&) = delete;
  ScopedFileOps& operator=(const ScopedFileOps&) = delete;

 private:
  FileOps* previous_;
};

struct OutputFile {
  std::string path;  // as the user gave it
  std::span<const std::uint8_t> bytes;
};

// Writes all outputs or, as far as the file system allows, none. The error names the output as
// the user gave it. A name that holds a zero byte is refused (EINVAL) before anything is
// written. With system_file_ops() (the default) the calls go to the innermost living
// ScopedFileOps, when there is one.
std::optional<IoError> write_files(std::span<const OutputFile> outputs,
                                   FileOps& ops = system_file_ops());

inline std::optional<IoError> write_file(const std::string& path,
                                         std::span<const std::uint8_t> bytes,
                                         FileOps& ops = system_file_ops()) {
  OutputFile one{path, bytes};
  return write_files(std::span(&one, 1), ops);
}

}  // namespace rom
