// Folders as the front ends use them, through the file layer's seam like every other file
// access: what a folder holds, a folder made for a command's outputs, the names of files in
// it. Names are UTF-8 as the user gave them, on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rom_common/io_error.h"
#include "rom_common/result.h"

namespace files {

// The names of the entries in a folder, "." and ".." left out, in no particular order.
rom::Result<std::vector<std::string>> folder_entries(const std::string& folder);

// Makes a folder: 0, or the errno of the failure (EEXIST when the name is taken).
int make_folder(const std::string& folder);
// Removes an empty folder: 0, or the errno of the failure.
int remove_folder(const std::string& folder);

// Holds off the signals that end the process, as write_files does, for as long as it lives,
// the writer's own hold nesting inside it: a step around a write (removing a folder made for
// its outputs when it fails) is done before a signal that came during the write takes its
// course, which it takes when this ends.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  // Whether a signal came meanwhile: it ends the process when this ends.
  bool came() const;

 private:
  struct Hold;
  std::unique_ptr<Hold> hold_;
};

// The name of `name` inside `folder`, joined as this system joins names: "out" and "a.png" are
// "out/a.png" (on Windows "out\a.png"), "out/" and "a.png" "out/a.png", "" and "a.png" "a.png".
std::string name_in_folder(const std::string& folder, const std::string& name);
// The folder part of a name as this system reads it: "." for a bare name, the root for a name
// in the root, the name less its last part otherwise.
std::string folder_of(const std::string& name);

// Whether an output name means this process's standard output ("/dev/stdout", "/dev/fd/1",
// ...), where no message about it can go.
bool names_standard_output(const std::string& name);

// Writes to the open descriptor `fd` (1 is standard output) what it takes in one call: how many
// bytes, or the system's reason. EPIPE on every system where the reader of a pipe has gone.
rom::Result<std::size_t> write_descriptor(int fd, std::span<const std::uint8_t> bytes);

}  // namespace files
