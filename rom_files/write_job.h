// One output of a write_files call as the writer's steps see it. Private to rom_files.
#pragma once

#include <cstdint>
#include <string>

#include "rom_files/platform.h"
#include "rom_files/safe_writer.h"

namespace files {

// What a name leads to, for telling two names of one file apart: an existing file by the
// identity its platform gives it, a file not made yet by its folder's and its own name (in
// the form the platform compares names).
struct Identity {
  bool known = false;
  FileId id;
  std::string name;
  friend bool operator==(const Identity&, const Identity&) = default;
};

inline Identity identity_of(const FileStatus& status, std::string name = {}) {
  if (!status.identified)
    return {};
  return Identity{true, status.id, std::move(name)};
}

enum class Kind {
  kDescriptor,  // a descriptor of the caller's, written directly and left open
  kDirect,      // an existing file that is not regular, opened for writing
  kReplace,     // an existing regular file, replaced
  kCreate,      // a regular file not there before
};

struct Job {
  const OutputFile* output = nullptr;
  Kind kind = Kind::kCreate;
  Handle handle;             // kDescriptor, kDirect: where the bytes go
  std::string dir;           // kReplace, kCreate: the kernel's name of the folder
  std::string target;        // ... and of the file in it
  FileStatus old;            // kReplace: the file replaced
  bool placeholder = false;  // kCreate: made through a link to a file not made yet
  Identity id;
  std::string temporary;
  std::string backup;  // the old file under a second name, while the renames go on
  bool renamed = false;

  bool regular() const { return kind == Kind::kReplace || kind == Kind::kCreate; }
};

inline WriteError error_for(const Job& job, const char* action, int code) {
  WriteError error;
  error.path = job.output->path;
  error.action = action;
  error.code = code;
  return error;
}

}  // namespace files
