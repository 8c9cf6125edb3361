#include "rom_files/image_files.h"

#include <span>

namespace rom {

Result<RomPair> read_rom_pair(const std::string& name_a, const std::string& name_b,
                              std::size_t chip_size) {
  auto a = read_prefix(name_a, chip_size);
  if (!a)
    return a.error();
  auto b = read_prefix(name_b, chip_size);
  if (!b)
    return b.error();
  return RomPair::from_chips(a.value().bytes, b.value().bytes);
}

Result<LevelFileRead> read_level_file(const std::string& path,
                                      std::optional<std::uint64_t> located_size) {
  auto read = read_prefix(path, level::kFileSize, located_size);
  if (!read)
    return read.error();
  return level_file_of(std::span(read.value().bytes).first(read.value().present));
}

}  // namespace rom
