// Reading the suite's inputs by name: a chip image pair, a level file. Safe as read_prefix is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "rom_common/level_reader.h"
#include "rom_common/rom_pair.h"
#include "rom_common/rom_set.h"
#include "rom_common/set_open.h"
#include "rom_files/file_io.h"

namespace files {

// Reads chip_size bytes of each image into one pair; a byte past the end of a short file reads
// as kPastEnd, and bytes beyond chip_size are never read.
rom::Result<rom::RomPair> read_rom_pair(const std::string& name_a, const std::string& name_b,
                                        std::size_t chip_size);

// Reads the first 1003 bytes of a level file (bytes beyond them are never read), safely as
// read_prefix does. A short file is no failure here: complete() tells, and each program words
// its own message.
rom::Result<rom::LevelFileRead> read_level_file(
    const std::string& path, std::optional<std::uint64_t> located_size = std::nullopt);

// How a front end reads image `image` (0 to 3: 10A, 10B, 5A, 5B) of a set from `path`: its bytes,
// or the message that says why not, naming the file as `shown` (how the user knows it).
using SetImageReader = std::function<rom::Result<rom::Bytes, std::string>(
    std::size_t image, const std::string& path, const std::string& shown)>;

// The reader of read_rom_set when none is given: the whole file through read_whole_file, a
// file larger than any image of a set refused unread ("5A.bin: 40000 bytes; a 5A/5B image has
// 32768"), any other failure as "5A.bin: " and the reason `reason` gives for the file layer's
// error.
SetImageReader set_image_file_reader(
    std::function<std::string(const std::string& path, const rom::IoError& error)> reason);

// A ROM set from the images `paths` names, in order (open_set_in_order): each read by `read`
// once the count is right, messages naming the files as `shown` names them (`paths` when
// empty). The message is the reader's, or set_refusal_text of the core's refusal.
rom::Result<rom::OpenedSet, std::string> read_rom_set(std::span<const std::string> paths,
                                                      const SetImageReader& read,
                                                      std::span<const std::string> shown = {});

}  // namespace files
