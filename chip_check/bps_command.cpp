// CHIP_CHECK bps: patches that turn one file into another.
#include <string>
#include <vector>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/patch_command.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/bps.h"
#include "rom_common/checksums.h"

namespace chip_check {

namespace {

// Needs three names (ORIGINAL, MODIFIED, PATCH) and reads them by position without counting them.
// The output name is checked before either input is read, and the patch is built whole in memory
// before the write.
int bps_create(Run& run, const std::vector<std::string>& names) {
  const std::string& patch_name = names[2];
  run.check_outputs("bps", std::span(names).first(2), std::span(&patch_name, 1));
  const rom::Bytes original = read_file_or_member(run, names[0]).bytes;
  const rom::Bytes modified = read_file_or_member(run, names[1]).bytes;
  rom::Bytes patch = rom::create_bps(original, modified);
  const files::OutputFile output{patch_name, patch};
  run.write(std::span(&output, 1));
  // With the patch itself on standard output, this summary would follow its bytes in the same
  // stream and spoil it, so it is printed only for a named file.
  if (patch_name != kStandardStream) {
    run.out << patch_name << ": " << plural(patch.size(), "byte", "bytes") << "; turns "
            << input_name(names[0]) << " (CRC32 " << rom::crc32_hex(rom::crc32(original))
            << ") into " << input_name(names[1]) << " (CRC32 "
            << rom::crc32_hex(rom::crc32(modified)) << ")\n";
  }
  return kExitOk;
}

// The original a patch applies to: a file, ARCHIVE:MEMBER, or the member of an archive whose
// CRC32 is the one the patch names.
FileInput bps_original(Run& run, const std::string& name, const rom::Bytes& patch) {
  // The patch is decoded here only to learn which CRC32 to look for among the members. If it does
  // not decode, the name is read plainly, and apply_bps later meets the same fault and gives the
  // reason.
  if (names_archive(name)) {
    auto decoded = rom::decode_bps(patch);
    if (decoded)
      return read_member_by_crc(run, name, decoded.value().source_crc);
  }
  return read_file_or_member(run, name);
}

// Reads the patch before the original, because bps_original may need the patch's source CRC to
// choose the archive member.
int bps_apply(Run& run, const std::vector<std::string>& names) {
  const std::string& output_name = names[2];
  run.check_outputs("bps", std::span(names).first(2), std::span(&output_name, 1));
  const rom::Bytes patch = run.read(names[1]);
  const FileInput original = bps_original(run, names[0], patch);
  auto applied = rom::apply_bps(original.bytes, patch);
  if (!applied) {
    const rom::BpsFailure& failed = applied.error();
    // The message names the file at fault: a source of the wrong size is reported under the
    // original's name, a truncated patch under the patch's.
    const std::string blamed =
        rom::blames_source(failed.problem) ? original.shown : input_name(names[1]);
    // fail must not return, since the code after this block takes applied.value().
    run.fail(kExitPatchRefused, blamed + ": " + rom::describe(failed) + "; nothing written");
  }
  write_patched(run, "bps", output_name, original, applied.value());
  return kExitOk;
}

int run_bps(Run& run, const Options& options) {
  return run_patch_command(run, options, "bps", bps_create, bps_apply);
}

}  // namespace

// Stands outside the unnamed namespace because kCommands takes its address from another source
// file.
const Command kBpsCommand{
    "bps", false, run_bps,
    "bps create ORIGINAL MODIFIED PATCH\ta BPS patch that turns ORIGINAL into MODIFIED\n"
    "bps apply ORIGINAL PATCH OUTPUT\tORIGINAL with a BPS patch applied\n",
    "Usage: CHIP_CHECK bps create ORIGINAL MODIFIED PATCH.bps\n"
    "       CHIP_CHECK bps apply ORIGINAL PATCH.bps OUTPUT\n"
    "Patches in the BPS format, to share a maze set or a hero tweak without sharing the\n"
    "game's ROMs. create writes a compact patch that turns ORIGINAL into MODIFIED. apply\n"
    "writes ORIGINAL with the patch applied to OUTPUT, after checking the whole patch and\n"
    "the three CRC32s it carries: it refuses an original that is not the one the patch was\n"
    "made for (saying which CRC32 it expected and which it found) and a damaged or truncated\n"
    "patch, and then writes nothing. OUTPUT may not name ORIGINAL or the patch.\n"
    "ORIGINAL and MODIFIED may be ARCHIVE.zip:MEMBER, a member of a zip archive. apply to\n"
    "SET.zip patches the member whose CRC32 is the one the patch was made for, and writes\n"
    "OUTPUT as the archive with that member patched (stored), every other member as it was.\n"
    "Exit status 0; 3 when an input cannot be read; 4 when the output cannot be written;\n"
    "5 when the patch is refused.\n"};

}  // namespace chip_check
