// CHIP_CHECK info: the facts by which chip images are told apart.
#include <iterator>
#include <string>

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

// A fit without an EPROM means either an empty file or one above the largest type, so the size is
// tested for 0 before the pointer is used to tell the rest apart. 3000 bytes give "none fits
// exactly" with the 27C32 (4096 bytes).
std::string eprom_text(std::uint64_t size) {
  EpromFit fit = eprom_for(size);
  if (size == 0)
    return "none: the file is empty";
  if (fit.exact)
    return std::string(fit.eprom->name);
  if (fit.eprom) {
    return "none fits exactly; the smallest that holds it is the " + std::string(fit.eprom->name) +
           " (" + std::to_string(fit.eprom->size) + " bytes)";
  }
  // The last entry is the largest because the table runs from small to large; a type added out of
  // order would make this text wrong.
  const Eprom& largest = std::end(kEproms)[-1];
  return "none: larger than the " + std::string(largest.name) + " (" +
         std::to_string(largest.size) + " bytes)";
}

// Handles the files one at a time and prints each report before the next is read. A file that
// cannot be read is skipped and remembered for the exit code, so one bad name does not hide the
// facts about the others.
int run_info(Run& run, const Options& options) {
  if (options.operands.empty())
    run.usage("info", "info needs at least one FILE");
  bool unreadable = false;
  bool first = true;
  for (const std::string& path : options.operands) {
    auto bytes = run.try_read(path);
    if (!bytes) {
      unreadable = true;
      continue;
    }
    run.out << (first ? "" : "\n") << input_name(path) << ": "
            << plural(bytes->size(), "byte", "bytes") << '\n';
    // Cleared after a report, not after a file, so that an unreadable first file does not put a
    // blank line at the top.
    first = false;
    run.out << "  EPROM   " << eprom_text(bytes->size()) << '\n'
            << "  CRC32   " << rom::crc32_hex(rom::crc32(*bytes)) << '\n'
            << "  SHA-1   " << rom::digest_hex(rom::sha1(*bytes)) << '\n'
            << "  sum8    0x" << rom::hex_digits(rom::sum8(*bytes), 2) << '\n'
            << "  sum16   0x" << rom::hex_digits(rom::sum16(*bytes), 4) << '\n';
    // Halves are compared for a 32768-byte image alone, the size CHIP_MAKE gives 5A and 5B; other
    // sizes get no such line. Unequal halves are a fact to report and do not change the exit code.
    if (bytes->size() == 2 * rom::kMazeChipSize) {
      run.out << "  halves  "
              << (rom::halves_equal(*bytes)
                      ? "equal: one 16384-byte image written twice, as CHIP_MAKE writes 5A and 5B"
                      : "differ: not a 5A/5B image as CHIP_MAKE writes it")
              << '\n';
    }
  }
  return unreadable ? kExitBadInput : kExitOk;
}

}  // namespace

const Command kInfoCommand{
    "info", false, run_info, "info FILE...\tsize, EPROM type, CRC32, SHA-1 and sums of images\n",
    "Usage: CHIP_CHECK info FILE...\n"
    "For each chip image: its size; the EPROM that size needs (27C128 for 16384 bytes,\n"
    "27C256 for 32768; for other sizes, the smallest that holds it); its CRC32 and SHA-1 in\n"
    "lower-case hex, as emulators print them; the sum of its bytes modulo 256 (sum8) and\n"
    "modulo 65536 (sum16), as EPROM programmers show them; and for a 32768-byte image,\n"
    "whether its halves are equal, as in a 5A/5B image written by CHIP_MAKE.\n"
    "Exit status 0, or 3 when a file cannot be read (the others are still reported).\n"};

}  // namespace chip_check
