// CHIP_CHECK info: the facts by which chip images are told apart.
#include <iterator>
#include <string>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/image_report.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/checksums.h"
#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "rom_common/rom_set.h"

namespace chip_check {

namespace {

// Prints the facts that identify chip images, one block per image, whether the bytes come from a
// plain file or from a member of a zip archive. run_info sorts the operands by names_archive and
// sends both kinds through report_image in the end. A flag that run_info owns travels down by
// reference, so blocks are parted by one blank line across files and archives alike. A plain file
// that cannot be read does not stop the loop; it is remembered, and shows in the exit status once
// every operand has been seen.
std::string eprom_text(std::uint64_t size) {
  EpromFit fit = eprom_for(size);
  if (size == 0)
    return "none: the file is empty";
  if (fit.exact)
    return std::string(fit.eprom->name);
  // Not exact, but something holds it: 20000 bytes are too many for a 27C128 (16384), so the
  // 27C256 (32768) is named.
  if (fit.eprom) {
    return "none fits exactly; the smallest that holds it is the " + std::string(fit.eprom->name) +
           " (" + std::to_string(fit.eprom->size) + " bytes)";
  }
  // The last entry of kEproms is taken as the largest, so the table must stay in ascending order
  // of size.
  const Eprom& largest = std::end(kEproms)[-1];
  return "none: larger than the " + std::string(largest.name) + " (" +
         std::to_string(largest.size) + " bytes)";
}

void report_image(Run& run, const std::string& name, const rom::Bytes& bytes, bool& first) {
  run.out << (first ? "" : "\n") << name << ": " << plural(bytes.size(), "byte", "bytes") << '\n';
  first = false;
  run.out << "  EPROM   " << eprom_text(bytes.size()) << '\n'
          << "  CRC32   " << rom::crc32_hex(rom::crc32(bytes)) << '\n'
          << "  SHA-1   " << rom::digest_hex(rom::sha1(bytes)) << '\n'
          << "  sum8    0x" << rom::hex_digits(rom::sum8(bytes), 2) << '\n'
          << "  sum16   0x" << rom::hex_digits(rom::sum16(bytes), 4) << '\n';
  // Only 32768 bytes, twice 16384, can be a 5A/5B image, so images of other sizes get no halves
  // line.
  if (bytes.size() == 2 * rom::kMazeChipSize) {
    run.out << "  halves  "
            << (rom::halves_equal(bytes)
                    ? "equal: one 16384-byte image written twice, as CHIP_MAKE writes 5A and 5B"
                    : "differ: not a 5A/5B image as CHIP_MAKE writes it")
            << '\n';
  }
}

// Each member of an archive as an image of its own, "SET.zip:MEMBER", with the role it takes.
void report_archive(Run& run, const std::string& path, const Options& options, bool& first) {
  // The directory's members and the extracted bytes are parallel lists: index i means the same
  // member in both, and choice.file below is such an index too.
  const ArchiveInput input = read_archive_set(run, path, options);
  const auto& members = input.set.directory.members;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // No bytes although the directory states a size means the member could not be extracted. One
    // that is really empty has size 0 and is still reported.
    if (input.set.members[i].empty() && members[i].size != 0)
      continue;  // damaged, said above
    report_image(run, input_name(path) + ":" + members[i].name, input.set.members[i], first);
    for (const rom::RoleChoice& choice : input.set.opened.choices) {
      // The loop does not stop at a match, so a member chosen for two roles gets two role lines.
      if (choice.file == i) {
        const std::string text = rom::role_choice_text(choice, members[i].name);
        run.out << "  role    " << rom::chip_label(choice.role) << text.substr(text.find(" ("))
                << '\n';
      }
    }
  }
}

int run_info(Run& run, const Options& options) {
  if (options.operands.empty())
    run.usage("info", "info needs at least one FILE");
  bool unreadable = false;
  bool first = true;
  for (const std::string& path : options.operands) {
    if (names_archive(path)) {
      report_archive(run, path, options, first);
      continue;
    }
    // A failed read gives no value here instead of ending the run, which lets the operands after
    // it be reported.
    auto bytes = run.try_read(path);
    if (!bytes) {
      unreadable = true;
      continue;
    }
    report_image(run, input_name(path), *bytes, first);
  }
  return unreadable ? kExitBadInput : kExitOk;
}

}  // namespace

const Command kInfoCommand{
    "info",
    false,
    run_info,
    "info FILE...\tsize, EPROM type, CRC32, SHA-1 and sums of images\n",
    "Usage: CHIP_CHECK info FILE...\n"
    "For each chip image: its size; the EPROM that size needs (27C128 for 16384 bytes,\n"
    "27C256 for 32768; for other sizes, the smallest that holds it); its CRC32 and SHA-1 in\n"
    "lower-case hex, as emulators print them; the sum of its bytes modulo 256 (sum8) and\n"
    "modulo 65536 (sum16), as EPROM programmers show them; and for a 32768-byte image,\n"
    "whether its halves are equal, as in a 5A/5B image written by CHIP_MAKE.\n"
    "A zip archive (known by its bytes) is reported member by member, as ARCHIVE:MEMBER,\n"
    "each with the role of the set it takes and why (--as ROLE=MEMBER chooses).\n"
    "Exit status 0, or 3 when a file cannot be read (the others are still reported), or an\n"
    "archive is damaged or gives no set.\n",
    false,
    false,
    true};

}  // namespace chip_check
