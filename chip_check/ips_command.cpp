// CHIP_CHECK ips: IPS patches, as arcade chips are traded beside BPS ones.
#include <string>
#include <vector>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/patch_command.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/checksums.h"
#include "rom_common/ips.h"

namespace chip_check {

namespace {

// Creates and applies IPS patches, working on whole files in memory. run_ips hands both handlers
// to run_patch_command, which is shared with other patch formats and supplies the names: two
// inputs, then the output. Each handler checks the output name before it reads anything, computes
// its result, and writes last, so a refused input or patch leaves no output behind.
int ips_create(Run& run, const std::vector<std::string>& names) {
  const std::string& patch_name = names[2];
  // The spans view the names in place: the first two are inputs, and the one output is passed as a
  // span of length 1.
  run.check_outputs("ips", std::span(names).first(2), std::span(&patch_name, 1));
  const FileInput original = read_file_or_member(run, names[0]);
  const FileInput modified = read_file_or_member(run, names[1]);
  auto patch = rom::create_ips(original.bytes, modified.bytes);
  if (!patch) {
    // The error blames the file above the limit. When both are above it, the original is named;
    // when only the modified one is, the test fails and that one is named.
    const auto& big = original.bytes.size() > rom::kMaxIpsFile ? original : modified;
    run.fail(kExitBadInput, big.shown + ": " + rom::describe(patch.error()) +
                                "; make a BPS patch with bps create; nothing written");
  }
  const files::OutputFile output{patch_name, patch.value()};
  run.write(std::span(&output, 1));
  // With the patch itself sent to standard output, a line of text after it would end up in the
  // patch, so the summary is left out.
  if (patch_name != kStandardStream) {
    // The CRC32 is that of the modified file, so it can be compared with the CRC32 of what apply
    // later produces.
    run.out << patch_name << ": " << plural(patch.value().size(), "byte", "bytes") << "; turns "
            << original.shown << " into " << modified.shown << " (CRC32 "
            << rom::crc32_hex(rom::crc32(modified.bytes)) << ")\n";
  }
  return kExitOk;
}

int ips_apply(Run& run, const std::vector<std::string>& names) {
  const std::string& output_name = names[2];
  run.check_outputs("ips", std::span(names).first(2), std::span(&output_name, 1));
  const FileInput original = read_file_or_member(run, names[0]);
  // Only the original goes through read_file_or_member; the patch is read as a plain file.
  const rom::Bytes patch = run.read(names[1]);
  auto applied = rom::apply_ips(original.bytes, patch);
  if (!applied) {
    // A patch that does not apply has its own exit status, apart from the one for inputs that
    // cannot be read.
    run.fail(kExitPatchRefused,
             input_name(names[1]) + ": " + rom::describe(applied.error()) + "; nothing written");
  }
  // Warnings go out before the write and do not stop it, since the format gives no proof that the
  // original is the wrong one.
  for (const rom::IpsWarning& warning : applied.value().warnings)
    run.complain(original.shown + ": " + rom::describe(warning));
  // The whole original is passed along, not just its bytes, because for an archive member the
  // output is the archive with that member replaced.
  write_patched(run, "ips", output_name, original, applied.value().bytes);
  return kExitOk;
}

int run_ips(Run& run, const Options& options) {
  return run_patch_command(run, options, "ips", ips_create, ips_apply);
}

}  // namespace

const Command kIpsCommand{
    "ips", false, run_ips,
    "ips create ORIGINAL MODIFIED PATCH\tan IPS patch that turns ORIGINAL into MODIFIED\n"
    "ips apply ORIGINAL PATCH OUTPUT\tORIGINAL with an IPS patch applied\n",
    "Usage: CHIP_CHECK ips create ORIGINAL MODIFIED PATCH.ips\n"
    "       CHIP_CHECK ips apply ORIGINAL PATCH.ips OUTPUT\n"
    "Patches in the IPS format, which patchers of arcade chips trade beside BPS. create\n"
    "writes a patch of records (a run of one byte as one record, and the size to cut to when\n"
    "MODIFIED is the shorter); no record starts at offset 0x454F46, which readers would take\n"
    "for the end. Files above 16 MiB are refused: an IPS offset has three bytes.\n"
    "apply writes ORIGINAL with the patch applied to OUTPUT. An IPS patch carries no\n"
    "checksum, so a wrong original cannot be refused: apply warns when the patch writes past\n"
    "the original's end, cuts it to more than it has, or finds every byte already applied.\n"
    "ORIGINAL and MODIFIED may be ARCHIVE.zip:MEMBER, a member of a zip archive; apply then\n"
    "writes OUTPUT as the archive with that member patched (stored), every other member as\n"
    "it was. OUTPUT may not name ORIGINAL or the patch.\n"
    "Exit status 0; 3 when an input cannot be read, or a file is too large for IPS; 4 when\n"
    "the output cannot be written; 5 when the patch is damaged or truncated.\n"};

}  // namespace chip_check
