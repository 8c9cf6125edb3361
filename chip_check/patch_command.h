// What the two patch commands, bps and ips, share: their words and the writing of a patched
// file.
#pragma once

#include <string>
#include <vector>

#include "chip_check/archive_input.h"
#include "chip_check/run.h"

namespace chip_check {

// One step of a patch command, given its three names.
using PatchStep = int (*)(Run& run, const std::vector<std::string>& names);

// `FORMAT create ORIGINAL MODIFIED PATCH` or `FORMAT apply ORIGINAL PATCH OUTPUT`: refuses
// any other words as the usage of `format` ("bps", "ips"), else runs the step they name.
int run_patch_command(Run& run, const Options& options, const std::string& format, PatchStep create,
                      PatchStep apply);

// Writes `target`, `original` with a patch applied, to `output_name`: as the archive with that
// member replaced when `original` is a member of one (never to standard output), else as it is;
// then says what was written.
void write_patched(Run& run, const std::string& format, const std::string& output_name,
                   const FileInput& original, const rom::Bytes& target);

}  // namespace chip_check
