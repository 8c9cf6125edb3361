/*
 * Brings chip images and level files from disk into the core's types, stopping at the first
 * failure. Pairs and level files go through read_prefix and come back with an IoError; a set goes
 * through a replaceable SetImageReader and comes back with a finished message. read_rom_set checks
 * the count, reads every image, and only then lets the core judge them together.
 */
#include "rom_files/image_files.h"

#include <cerrno>
#include <span>

namespace files {

rom::Result<rom::RomPair> read_rom_pair(const std::string& name_a, const std::string& name_b,
                                        std::size_t chip_size) {
  auto a = read_prefix(name_a, chip_size);
  if (!a)
    return a.error();
  auto b = read_prefix(name_b, chip_size);
  if (!b)
    return b.error();
  return rom::RomPair::from_chips(a.value().bytes, b.value().bytes);
}

rom::Result<rom::LevelFileRead> read_level_file(const std::string& path,
                                                std::optional<std::uint64_t> located_size) {
  auto read = read_prefix(path, level::kFileSize, located_size);
  if (!read)
    return read.error();
  // Only the `present` bytes go on, so a short file's length still shows and no filler is taken
  // for level data.
  return rom::level_file_of(std::span(read.value().bytes).first(read.value().present));
}

SetImageReader set_image_file_reader(
    std::function<std::string(const std::string& path, const rom::IoError& error)> reason) {
  return [reason = std::move(reason)](
             std::size_t image, const std::string& path,
             const std::string& shown) -> rom::Result<rom::Bytes, std::string> {
    rom::Result<rom::Bytes> read = read_whole_file(path, rom::kLargestSetImage);
    if (read)
      return std::move(read.value());
    // The refusal carries no size, so the file is located again to word the message. If that finds
    // no size problem, the general reason below is given instead.
    if (read.error().code == EFBIG) {
      if (auto problem = rom::set_image_size_problem(image, shown, locate_file(path).size))
        return *problem;
    }
    return shown + ": " + reason(path, read.error());
  };
}

rom::Result<rom::OpenedSet, std::string> read_rom_set(std::span<const std::string> paths,
                                                      const SetImageReader& read,
                                                      std::span<const std::string> shown) {
  if (auto refused = rom::in_order_count_refusal(paths.size()))
    return rom::set_refusal_text(*refused);
  // Any difference in length falls back to `paths`, which keeps shown[i] in range below.
  if (shown.size() != paths.size())
    shown = paths;
  std::vector<rom::Bytes> images;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    rom::Result<rom::Bytes, std::string> image = read(i, paths[i], shown[i]);
    if (!image)
      return std::move(image).error();
    images.push_back(std::move(image).value());
  }
  // Built in a second pass, once `images` has stopped growing, since push_back may move its
  // elements.
  std::vector<rom::ChipFile> chips;
  for (std::size_t i = 0; i < paths.size(); ++i)
    chips.push_back({shown[i], images[i]});
  auto opened = rom::open_set_in_order(chips);
  if (!opened)
    return rom::set_refusal_text(opened.error());
  return std::move(opened).value();
}

}  // namespace files
