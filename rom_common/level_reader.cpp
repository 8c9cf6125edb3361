#include "rom_common/level_reader.h"

#include <algorithm>

namespace rom {

Result<LevelFileRead> read_level_file(const std::string& path,
                                      std::optional<std::uint64_t> located_size) {
  auto read = read_prefix(path, level::kFileSize, located_size);
  if (!read)
    return read.error();
  LevelFileRead level{};
  std::copy(read.value().bytes.begin(), read.value().bytes.end(), level.bytes.begin());
  level.present = read.value().present;
  return level;
}

}  // namespace rom
