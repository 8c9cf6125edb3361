/*
 * Turns file names into checked inputs on top of the bounded reads of file_io. Pairs and level
 * files go through read_prefix, which pads a short file; a set goes through a caller's
 * SetImageReader, so its images need not come from files. The first failure ends each read and is
 * handed back, not printed.
 */
#include "rom_files/image_files.h"

#include <cerrno>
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
  // Drops the padding again: a 600-byte file comes back as 1003 bytes with present at 600, and
  // only those 600 go on.
  return level_file_of(std::span(read.value().bytes).first(read.value().present));
}

SetImageReader set_image_file_reader(
    std::function<std::string(const std::string& name, const IoError& error)> describe) {
  return [describe = std::move(describe)](std::size_t image,
                                          const std::string& name) -> Result<Bytes, std::string> {
    Result<Bytes> read = read_whole_file(name, kLargestSetImage);
    if (read)
      return std::move(read.value());
    // The size is asked for anew by name, since the failed read gives none; when it shows no
    // problem, describe words the EFBIG.
    if (read.error().code == EFBIG) {
      if (auto problem = set_image_size_problem(image, name, locate_file(name).size))
        return *problem;
    }
    return describe(name, read.error());
  };
}

Result<SetRead, std::string> read_rom_set(std::span<const std::string> names,
                                          const SetImageReader& read,
                                          std::span<const std::string> shown) {
  if (names.size() != 2 && names.size() != kSetImages) {
    return "A ROM set is 10A and 10B, with or without 5A and 5B, not " +
           std::to_string(names.size()) + " images";
  }
  // Any other count, not just an empty list, falls back to names, so shown[i] exists for every
  // image below.
  if (shown.size() != names.size())
    shown = names;
  std::vector<Bytes> images;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Result<Bytes, std::string> image = read(i, names[i]);
    if (!image)
      return std::move(image).error();
    images.push_back(std::move(image).value());
  }
  std::vector<ChipFile> chips;
  for (std::size_t i = 0; i < names.size(); ++i)
    chips.push_back({shown[i], images[i]});
  auto set = names.size() == kSetImages
                 ? RomSet::from_chips(chips[0], chips[1], &chips[2], &chips[3])
                 : RomSet::from_chips(chips[0], chips[1]);
  if (!set)
    return std::move(set).error();
  // Must come before the return, which moves the set away.
  auto warning = swapped_warning(set.value().program(), shown[0], shown[1]);
  return SetRead{std::move(set).value(), std::move(warning)};
}

}  // namespace rom
