#include "rom_common/accepted_files.h"

#include <algorithm>
#include <vector>

namespace rom {

std::string LevelFault::text() const {
  if (kind == Kind::kNotATile) {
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
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    const std::uint8_t cell = bytes[level::kHeaderSize + k];
    if (cell > level::kMaxTileCode)
      return LevelFault{LevelFault::Kind::kNotATile, bytes.size(), k, cell};
  }
  level::LevelFile file;
  std::copy(bytes.begin(), bytes.end(), file.begin());
  return file;
}

Result<attributes::AttributeFile, attributes::AttributeFault> accept_attribute_file(
    std::span<const std::uint8_t> bytes) {
  std::vector<attributes::AttributeFault> faults = attributes::attribute_file_faults(bytes);
  if (!faults.empty())
    return std::move(faults.front());
  return attributes::parse_attribute_file(bytes);
}

}  // namespace rom
