#include "rom_common/level_reader.h"

#include <algorithm>

namespace rom {

LevelFileRead level_file_of(std::span<const std::uint8_t> bytes) {
  LevelFileRead level{};
  level.present = std::min(bytes.size(), level::kFileSize);
  std::fill(level.bytes.begin(), level.bytes.end(), kPastEnd);
  std::copy_n(bytes.begin(), level.present, level.bytes.begin());
  return level;
}

Result<LevelFileRead> read_level_file(const std::string& path,
                                      std::optional<std::uint64_t> located_size) {
  auto read = read_prefix(path, level::kFileSize, located_size);
  if (!read)
    return read.error();
  return level_file_of(std::span(read.value().bytes).first(read.value().present));
}

}  // namespace rom
