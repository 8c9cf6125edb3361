// The POSIX side's system calls that open, read, change, lock or remove files on the writer's
// behalf, so that a test can make any of them fail. Private to rom_files and its tests. The
// writer's other calls go to the system directly: the status queries (stat, lstat, fstat),
// reading the kernel's name of a descriptor in /proc/self/fd, fcntl, poll, umask, signal
// dispositions, opening a folder to lock it, and closing a descriptor that was opened only to
// look a name up, to check a permission or to lock a folder. Reading inputs never comes here.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace rom {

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

}  // namespace rom
