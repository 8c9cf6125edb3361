/*
 * Decides whether bytes pass as a level or attribute file and words the reason when a level is
 * refused. The strict level check stops at its first fault, while the loose one counts every bad
 * cell in bytes already taken. Both describe a cell with the same fault type. Attribute bytes are
 * parsed only once their fault list is empty.
 */
#include "rom_common/accepted_files.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace rom {

std::string LevelFault::text() const {
  if (kind == Kind::kNotATile) {
    // Cell 40 reads as row 2 (40 / 32 + 1), column 8 (40 % 32).
    return "row " + std::to_string(row()) + ", column " + std::to_string(column()) + ": " +
           std::to_string(value) + " is not a tile code (0 to " +
           std::to_string(level::kMaxTileCode) + ")";
  }
  return std::to_string(size) + (size == 1 ? " byte" : " bytes") + "; a level file has " +
         std::to_string(level::kFileSize);
}

Result<level::LevelFile, LevelFault> accept_level_file(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != level::kFileSize)
    return LevelFault{LevelFault::Kind::kSize, bytes.size()};
  // Header bytes are not checked, so a fault's cell counts from the first cell, not from the
  // file's start.
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    const std::uint8_t cell = bytes[level::kHeaderSize + k];
    if (cell > level::kMaxTileCode)
      return LevelFault{LevelFault::Kind::kNotATile, bytes.size(), k, cell};
  }
  level::LevelFile file;
  std::copy(bytes.begin(), bytes.end(), file.begin());
  return file;
}

std::optional<LooseLevelLoad> loose_level_load(const level::LevelFile& taken,
                                               std::size_t file_size) {
  LooseLevelLoad load;
  load.size = std::max(file_size, level::kFileSize);
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    const std::uint8_t cell = taken[level::kHeaderSize + k];
    if (cell <= level::kMaxTileCode)
      continue;
    // The old count is compared, so only the first bad cell is recorded while the count goes on.
    if (load.cells_as_floor++ == 0)
      load.first_not_a_tile = LevelFault{LevelFault::Kind::kNotATile, load.size, k, cell};
  }
  if (!load.other_size() && load.cells_as_floor == 0)
    return std::nullopt;
  return load;
}

bool plainly_no_level_file(std::string_view name, std::size_t size) {
  constexpr std::string_view kExtension = ".lvl";
  // The length test must come first, or a shorter name would put the start of the comparison
  // before its beginning.
  const bool named =
      name.size() >= kExtension.size() &&
      std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  return size != level::kFileSize && !named;
}

Result<attributes::AttributeFile, attributes::AttributeFault> accept_attribute_file(
    std::span<const std::uint8_t> bytes) {
  std::vector<attributes::AttributeFault> faults = attributes::attribute_file_faults(bytes);
  if (!faults.empty())
    return std::move(faults.front());
  return attributes::parse_attribute_file(bytes);
}

}  // namespace rom
