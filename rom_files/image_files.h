// Reading the suite's inputs by name: a chip image pair, a level file. Safe as read_prefix is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "rom_common/level_reader.h"
#include "rom_common/rom_pair.h"
#include "rom_files/file_io.h"

namespace rom {

// Reads chip_size bytes of each image into one pair; a byte past the end of a short file reads
// as kPastEnd, and bytes beyond chip_size are never read.
Result<RomPair> read_rom_pair(const std::string& name_a, const std::string& name_b,
                              std::size_t chip_size);

// Reads the first 1003 bytes of a level file (bytes beyond them are never read), safely as
// read_prefix does. A short file is no failure here: complete() tells, and each program words
// its own message.
Result<LevelFileRead> read_level_file(const std::string& path,
                                      std::optional<std::uint64_t> located_size = std::nullopt);

}  // namespace rom
