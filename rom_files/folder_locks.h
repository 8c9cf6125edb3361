// The locks on folders that keep runs from seeing each other's half-done work: a writer holds
// its output folders' locks exclusively, a reader its input folders' locks shared. A writer
// takes all of its locks at once, in one fixed order (by the folders' identities), and never waits
// while it holds one; a reader takes each as it comes to its folder and may wait holding
// others, since only a writer can keep it waiting and no writer waits for it while holding. So
// no two runs wait for each other in a circle. A folder this process may not open goes
// unlocked. Private to rom_files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rom_files/platform.h"

namespace files {

struct LockWait;
// Tells the innermost wait hook (file_io.h) of a wait: false when it gives the wait up.
bool tell_lock_wait(const LockWait& wait);

class FolderLocks {
 public:
  FolderLocks(Platform& os, LockKind kind) : os_(os), kind_(kind) {}
  ~FolderLocks() { release(); }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

  struct Failure {
    std::size_t folder;  // the index in the names given
    int code;            // EINTR when a held-off signal came while it waited; ETIMEDOUT when
                         // the wait limit passed, ECANCELED when the wait hook gave it up
  };

  // Locks every folder named, all at once: until every lock is free, none is held and the
  // run waits, at most the wait limit (file_io.h), telling the wait hook of it as it goes.
  // Names of one folder take one lock. `shown`: each folder as the user would name it.
  std::optional<Failure> lock_all(const std::vector<std::string>& folders,
                                  const std::vector<std::string>& shown);

  // Adds the lock of one more folder to those held, waiting for it while a writer holds it,
  // as lock_all waits: 0, or the code that ended the wait.
  int add(const std::string& folder, const std::string& shown);

  // The folders locked, in their order, and each as the user would name it.
  std::vector<Handle> handles() const;
  std::vector<std::string> shown() const;

  void release();

 private:
  struct Held {
    FileId id;  // on Windows the identity of the folder's lock file, which stands for it
    Handle handle;
    std::size_t index;
    std::string shown;
    friend bool operator<(const Held& a, const Held& b) { return a.id < b.id; }
  };

  std::optional<Held> open_folder(const std::string& folder, std::size_t index,
                                  const std::string& shown);
  // 0, or the code that ended the wait.
  int wait_for(Handle handle, const std::string& shown);

  Platform& os_;
  LockKind kind_;
  std::vector<Held> held_;  // sorted
};

}  // namespace files
