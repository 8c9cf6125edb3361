// The one writer of every file the suite produces: nothing is ever left half-written.
//
// Each regular output is written to a temporary file beside its target, flushed to disk and
// renamed into place only when every output of the call is complete, so a failure leaves each
// target as it was and no temporary file behind. A replaced file keeps its mode and, where the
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
};

FileOps& system_file_ops();

struct OutputFile {
  std::string path;  // as the user gave it
  std::span<const std::uint8_t> bytes;
};

// Writes all outputs or, as far as the file system allows, none. The error names the output as
// the user gave it.
std::optional<IoError> write_files(std::span<const OutputFile> outputs,
                                   FileOps& ops = system_file_ops());

inline std::optional<IoError> write_file(const std::string& path,
                                         std::span<const std::uint8_t> bytes,
                                         FileOps& ops = system_file_ops()) {
  OutputFile one{path, bytes};
  return write_files(std::span(&one, 1), ops);
}

}  // namespace rom
