// The writer's first concern: what each name leads to, before anything is written. Looks names
// up as the kernel follows them, tells two names of one file apart, and checks that an existing
// output may be written. Private to rom_files.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "rom_files/platform.h"
#include "rom_files/write_job.h"

namespace files {

// The identity of an output name, looked up by the kernel, without making or opening anything
// for writing. A link to a file not made yet stays unknown.
Identity probe(Platform& os, const std::string& path);

// The first output (in order) that names one of the inputs or, with `compare_outputs`, an
// earlier output of the identities given.
std::optional<Clash> first_clash(Platform& os, std::span<const std::string> inputs,
                                 std::span<const std::string> outputs,
                                 std::span<const Identity> ids, bool compare_outputs);

// Looks the output's name up and opens what must be opened before anything is written: a
// non-regular output for writing (without waiting), a link to a file not made yet by making
// that file. A name that changed while it was looked up is looked up again.
std::optional<WriteError> resolve(Platform& os, Job& job);

// Once the folders are locked: the target as it is now, since another run may have renamed a
// file into place meanwhile.
std::optional<WriteError> refresh(Platform& os, Job& job);

// An existing file must be one this process may open for writing, as the kernel decides it;
// in a sticky folder that everyone may write, it must also be this user's or the folder
// owner's, as the kernel demands of a program that opens it to replace it.
std::optional<WriteError> check_access(Platform& os, const Job& job);

}  // namespace files
