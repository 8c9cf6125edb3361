/*
 * Carries the steps that patch commands have in common, whatever the format. The first operand
 * picks the create or apply function passed in, and that function gets the three names after it.
 * The writing half puts a patched image out, alone or inside its archive, and reports it.
 */
#include "chip_check/patch_command.h"

#include <span>

#include "chip_check/chip_check.h"
#include "chip_check/text.h"
#include "rom_common/checksums.h"

namespace chip_check {

int run_patch_command(Run& run, const Options& options, const std::string& format, PatchStep create,
                      PatchStep apply) {
  const auto& words = options.operands;
  if (words.empty() || (words[0] != "create" && words[0] != "apply"))
    run.usage(format, format + " needs 'create' or 'apply'");
  // usage does not return, so words has a first element here and begin() + 1 is valid.
  std::vector<std::string> names(words.begin() + 1, words.end());
  if (names.size() != 3) {
    run.usage(format, format + (words[0] == "create" ? " create needs ORIGINAL MODIFIED PATCH"
                                                     : " apply needs ORIGINAL PATCH OUTPUT"));
  }
  return words[0] == "create" ? create(run, names) : apply(run, names);
}

void write_patched(Run& run, const std::string& format, const std::string& output_name,
                   const FileInput& original, const rom::Bytes& target) {
  if (original.archive)
    run.refuse_standard_output(format, output_name, "the archive written");
  const rom::Bytes written = original.archive ? archive_with(*original.archive, target) : target;
  const files::OutputFile output{output_name, written};
  run.write(std::span(&output, 1));
  // The report goes to the same stream as the file, so it is left out when the file itself went
  // there. Size and CRC32 are those of the patched image, even when a whole archive was written.
  if (output_name != kStandardStream) {
    run.out << output_name << ": " << (original.archive ? original.shown + " " : "")
            << plural(target.size(), "byte", "bytes") << ", CRC32 "
            << rom::crc32_hex(rom::crc32(target)) << '\n';
  }
}

}  // namespace chip_check
