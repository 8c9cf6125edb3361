// The writer's second concern: putting the outputs in place all together or not at all. Each
// regular output is written whole into a temporary file beside its target; each old file is
// kept under a second name until the folders are synced; any failure on the way puts every old
// file back. Private to rom_files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rom_files/folder_locks.h"
#include "rom_files/platform.h"
#include "rom_files/write_job.h"

namespace files {

// Writes every byte. A non-regular output takes them as fast as its reader does, but one that
// takes no byte for kInputWaitMs, or has not taken them all by the wait limit, fails: it never
// holds the folders' locks for longer.
std::optional<WriteError> write_all(Platform& os, Handle handle, const Job& job,
                                    std::span<const std::uint8_t> bytes);

// Writes one output completely into a temporary file beside its target, with the old file's
// owner, mode and extended attributes (or the creation mode of a new one), synced to disk.
std::optional<WriteError> prepare(Platform& os, Job& job, std::uint32_t umask);

// Keeps the file that a rename is about to replace under a second name, so it can come back:
// a hard link, or a copy where none can be made.
std::optional<WriteError> keep_old(Platform& os, Job& job, std::uint32_t umask);

// The locks of the outputs' folders and the steps that end a run: the renames' clean-up, and
// their undoing after a failure. Closes the locks and the direct outputs when it ends.
class Commit {
 public:
  Commit(Platform& os, std::vector<Job>& jobs)
      : os_(os), jobs_(jobs), locks_(os, LockKind::kExclusive) {}
  ~Commit();
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  // Locks every output folder, exclusively (see folder_locks.h).
  std::optional<WriteError> lock();

  // Renames every temporary file into place; a failure puts every old file back.
  std::optional<WriteError> rename_all();

  // A folder that cannot be synced may lose the renames, so its failure undoes them.
  std::optional<WriteError> sync_folders();

  // After a failure: every output renamed goes back to what was there, and every file of the
  // run's own is removed, except an old file that could not be put back.
  void undo(WriteError& failed);

  // The temporary files, placeholders and kept old files of a run that failed; a failure to
  // remove one is added to the error's note.
  void remove_own_files(WriteError& failed);

  // Once every output is in place: removes the kept old files. Should the first removal fail,
  // every output is put back (each old file is still there to come back); a later one leaves
  // the outputs written and says where the old file is.
  std::optional<WriteError> remove_kept();

 private:
  // The sentences that report every output renamed into place.
  std::string written() const;
  void remove(const std::string& name, const char* what, const Job& job, WriteError& failed);

  Platform& os_;
  std::vector<Job>& jobs_;
  FolderLocks locks_;
};

}  // namespace files
