// The one writer of every file the suite produces: nothing is ever left half-written.
//
// What holds for one call of write_files:
// - Names. "/dev/stdout", "/dev/stderr", "/dev/fd/N" and "/proc/self/fd/N" mean that open
//   descriptor: it is written directly, whatever it leads to, and never replaced. Any other
//   name is looked up by the kernel, which follows its symbolic links with its own protections
//   (a loop fails with ELOOP); a link to a file that does not exist yet creates that file and
//   stays a link. A name that holds a zero byte fails with EINVAL.
// - Refusals before anything is written: an output that names one of `inputs`, or the same file
//   as an earlier output, however spelled and through whatever links (the error's clash says
//   which); an existing output that this process may not open for writing (EACCES, as the
//   kernel decides it, not the folder); a pipe that nothing reads (ENXIO).
// - Regular outputs are written to temporary files of short names of their own beside their
//   targets, readable by the owner only while they are written, then given the old file's
//   owner, mode and extended attributes (its ACL among them), flushed to disk and renamed into
//   place once every one is complete. Until the folders are synced, a hard link to each old
//   file is kept (a copy where the file system makes no hard links): should a rename, the sync
//   or the first removal of a kept file fail, every output renamed goes back to its old file,
//   and one that was not there is removed. Other outputs (a pipe with a reader, a terminal, a
//   device, a descriptor) are written directly once the regular ones are complete on disk,
//   before the renames.
// - Runs that share an output folder are serialised: a lock on each folder (flock), taken in
//   one fixed order, is held from the check of the names to the end of the renames. A folder
//   this process may not read is written without its lock and its sync.
// - SIGINT, SIGTERM and SIGHUP are held off for the call, and SIGPIPE (a pipe output whose
//   reader has gone): one that comes while the outputs are written removes every temporary file
//   and leaves every output as it was; once the renames have begun they are finished first.
//   Either way the signal then takes its course.
// - A failure of any step that matters, of the folder sync or of removing a kept file is
//   reported. Where putting an old file back fails, it is never deleted: the error's note says
//   where it is.
// No user-space program can cover power loss or SIGKILL between two renames: the outputs
// renamed by then are new, the others old, and the kept old files stay beside them.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "rom_files/file_io.h"

namespace rom {

#ifndef _WIN32
// The writer's system calls that open, read, change, lock or remove files, so that a test can
// make any of them fail. The writer's other calls go to the system directly: the status
// queries (stat, lstat, fstat), reading the kernel's name of a descriptor in /proc/self/fd,
// fcntl, umask, signal dispositions, opening a folder to lock it, and closing a descriptor that
// was opened only to look a name up, to check a permission or to lock a folder.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* data, std::size_t size);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual ssize_t listxattr(const char* path, char* names, std::size_t size);
  virtual ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size);
  virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size);
  virtual int flock(int fd, int operation);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int link(const char* from, const char* to);
};

// Replaces the system's calls in every write_files (and write_file) made while it lives, in
// this process, by whatever writer of the suite: the console dialogues and the editors' Save
// alike. Scopes nest; the innermost wins, and the one before it comes back when it ends. Takes
// the ops by reference: they must outlive the scope. Not for use from more than one thread at
// a time.
class ScopedFileOps {
 public:
  explicit ScopedFileOps(FileOps& ops);
  ~ScopedFileOps();
  ScopedFileOps(const ScopedFileOps&) = delete;
  ScopedFileOps& operator=(const ScopedFileOps&) = delete;

 private:
  FileOps* previous_;
};
#endif  // the Windows side's calls: rom_files/win_ops.h

struct OutputFile {
  std::string path;  // as the user gave it
  std::span<const std::uint8_t> bytes;
};

// An output that names an input or an earlier output: both as the user gave them.
struct Clash {
  std::string output;
  std::string other;
  bool other_is_input = false;
};

struct WriteError : IoError {
  std::string note;            // sentences beyond the reason: where an old file is kept, ...
  std::optional<Clash> clash;  // set when the names were refused
};

// The first output (in order) that names one of the inputs or, with `compare_outputs`, an
// earlier output; nothing when there is none. The check write_files makes, for a caller that
// must refuse the names before it reads its inputs. A link to a file not made yet is told
// apart only by write_files, which makes that file.
std::optional<Clash> find_clash(std::span<const std::string> inputs,
                                std::span<const std::string> outputs, bool compare_outputs = true);

// Writes all outputs or, as far as the file system allows, none (see above). The error names
// the output as the user gave it.
// Nothing on success: with no value to give, an optional error says it plainer than a Result.
std::optional<WriteError> write_files(std::span<const OutputFile> outputs,
                                      std::span<const std::string> inputs = {});

inline std::optional<WriteError> write_file(const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
  OutputFile one{path, bytes};
  return write_files(std::span(&one, 1));
}

}  // namespace rom
