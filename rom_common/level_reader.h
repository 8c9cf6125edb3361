// Reading a level file with its size check, the one way every program reads one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "level_editor/core/level.h"
#include "rom_common/file_io.h"

namespace rom {

struct LevelFileRead {
  level::LevelFile bytes;  // the file's first 1003 bytes; kPastEnd past a short end
  std::size_t present;     // how many the file held, at most 1003

  bool complete() const { return present == level::kFileSize; }
};

// The level file that bytes read from somewhere hold: their first 1003 bytes, with the count.
LevelFileRead level_file_of(std::span<const std::uint8_t> bytes);

// Reads the first 1003 bytes of a level file (bytes beyond them are never read), safely as
// read_prefix does. A short file is no failure here: complete() tells, and each program words
// its own message.
Result<LevelFileRead> read_level_file(const std::string& path,
                                      std::optional<std::uint64_t> located_size = std::nullopt);

}  // namespace rom
