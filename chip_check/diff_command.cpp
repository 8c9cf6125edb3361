// CHIP_CHECK diff: the bytes in which two files differ.
#include <algorithm>
#include <string>

#include "chip_check/archive_input.h"
#include "chip_check/chip_check.h"
#include "chip_check/image_report.h"
#include "chip_check/run.h"
#include "chip_check/text.h"
#include "rom_common/maze_directory.h"

namespace chip_check {

namespace {

int run_diff(Run& run, const Options& options) {
  if (options.operands.size() != 2)
    run.usage("diff", "diff needs two files: OLD and NEW");
  FileInput old_file = read_file_or_member(run, options.operands[0]);
  FileInput new_file = read_file_or_member(run, options.operands[1]);
  const rom::Bytes& old_image = old_file.bytes;
  const rom::Bytes& new_image = new_file.bytes;
  const std::string& old_name = old_file.shown;
  const std::string& new_name = new_file.shown;
  ByteDiff diff = diff_bytes(old_image, new_image);
  // Files that match up to the shorter one's end are not equal: they go on with no ranges, and
  // only the tail and the sizes are reported.
  if (diff.equal()) {
    run.out << old_name << " and " << new_name
            << " are equal: " << plural(old_image.size(), "byte", "bytes") << '\n';
    return kExitOk;
  }

  // Offsets in as many hex digits as the longer file needs, at least four.
  std::size_t longest = std::max(old_image.size(), new_image.size());
  int digits = 4;
  // The highest offset decides the width: 65536 bytes end at 0xFFFF and keep 4 digits, 65537 need
  // 5. Two empty files have already returned as equal, so longest - 1 cannot wrap, and the limit
  // of 16 keeps the shift below 64 bits.
  while (digits < 16 && (longest - 1) >> (4 * digits) != 0) {
    ++digits;
  }
  auto offset = [&](std::size_t at) { return "0x" + rom::hex_digits(at, digits); };
  // The end offset is inclusive, so length must be at least 1: 4 bytes from 0x0010 show as
  // 0x0010-0x0013. The space in "byte " keeps the columns after it aligned.
  auto span_of = [&](std::size_t first, std::size_t length) {
    return offset(first) + "-" + offset(first + length - 1) + "  " +
           plural(length, "byte ", "bytes");
  };
  constexpr std::size_t kShown = 8;
  for (const DiffRange& range : diff.ranges) {
    // Ranges cover only offsets that both images have, so the same subspan is valid in each.
    auto old_bytes = std::span(old_image).subspan(range.first, range.length);
    auto new_bytes = std::span(new_image).subspan(range.first, range.length);
    run.out << span_of(range.first, range.length) << "  old " << hex_bytes(old_bytes, kShown)
            << "  new " << hex_bytes(new_bytes, kShown) << '\n';
  }
  if (!diff.same_size) {
    bool old_longer = old_image.size() > new_image.size();
    // The tail starts where the shorter file ends: sizes of 16384 and 16400 give 0x4000-0x400f, 16
    // bytes.
    std::size_t common = std::min(old_image.size(), new_image.size());
    run.out << span_of(common, longest - common) << "  only in "
            << (old_longer ? old_name : new_name) << '\n';
  }

  // The count leaves out the tail, which is why differing sizes are added separately.
  run.out << plural(diff.differing, "byte differs", "bytes differ") << " in "
          << plural(diff.ranges.size(), "range", "ranges");
  if (!diff.same_size) {
    run.out << "; the sizes differ: " << old_name << " has " << old_image.size() << " bytes, "
            << new_name << " " << new_image.size();
  }
  run.out << '\n';
  return kExitFound;
}

}  // namespace

const Command kDiffCommand{
    "diff", false, run_diff, "diff OLD NEW\tthe bytes in which two images differ\n",
    "Usage: CHIP_CHECK diff OLD NEW\n"
    "The bytes in which two files differ, as ranges of offsets (hex, from 0) with their old\n"
    "and new values (the first 8 of a longer range), the bytes only the longer file has,\n"
    "and a summary line. OLD and NEW may be ARCHIVE.zip:MEMBER, a member of a zip archive.\n"
    "Exit status 0 when the files are equal, 1 when they differ, 3 when one cannot be read.\n"};

}  // namespace chip_check
