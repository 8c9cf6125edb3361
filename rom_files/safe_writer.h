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
//   before the renames; one that takes no byte for kInputWaitMs, or has not taken them all
//   by the wait limit (wait_limit_ms), fails (the error's reason says so), and every regular
//   output stays as it was.
// - An existing output that another user owns, in a sticky folder that everyone may write
//   (as /tmp), is refused with EACCES unless the folder is that user's: the kernel refuses to
//   open such a file for a program that would replace it, and a rename must not go round it.
// - Runs that share an output folder are serialised: a lock on each folder (flock), taken in
//   one fixed order, is held from the check of the names to the end of the renames (a lock
//   that another holds is waited for at most the wait limit, then given up: ETIMEDOUT); readers
//   that take their inputs' folders' shared locks (InputLocks, file_io.h) never see a set
//   half replaced. A folder this process may not read is written without its lock and its
//   sync.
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

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "rom_files/file_io.h"

namespace files {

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

struct WriteError : rom::IoError {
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

}  // namespace files
