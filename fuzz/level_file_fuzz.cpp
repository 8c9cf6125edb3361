// The level file reader, what the editor makes of each byte, and CHIP_CHECK's warnings about
// a level, on arbitrary files.
//
// Input: a level file's bytes, of any length. A shorter file is completed with 0xFF to 1003
// bytes, as a read past the end gives, in a buffer of exactly that size; so is an input of 1003
// bytes, and a read beyond it is a heap overflow. Bytes after the 1003rd are there but unused.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "level_editor/core/header_bits.h"
#include "level_editor/core/level.h"
#include "rom_common/lint.h"
#include "rom_files/file_io.h"

using fuzz::require;

namespace {

// The warnings name real places and say what the bytes hold.
void check_lint(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  const std::vector<rom::LintWarning> warnings = rom::lint_level(file);
  std::size_t size_warnings = 0, not_tiles = 0;
  for (const rom::LintWarning& w : warnings) {
    require(w.row >= 0 && w.row <= 31 && w.column >= 0 && w.column <= 31,
            "a warning names a place in the maze");
    size_warnings += w.kind == rom::LintKind::kFileSize;
    not_tiles += w.kind == rom::LintKind::kNotATile;
  }
  require(size_warnings == (size == level::kFileSize ? 0u : 1u),
          "the size is warned of exactly when it is not 1003");
  if (size < level::kFileSize) {
    require(warnings.size() == 1, "a short file gets its size warning only");
    return;
  }
  std::size_t above = 0;
  for (std::size_t i = level::kHeaderSize; i < level::kFileSize; ++i)
    above += data[i] > 63;
  require(not_tiles == above, "every cell above 63, and only those, is warned of");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_lint(data, size);
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() < level::kFileSize)
    file.resize(level::kFileSize, rom::kPastEnd);
  std::span<const std::uint8_t, level::kFileSize> first(file.data(), level::kFileSize);

  const level::Level parsed = level::parse_level(first);
  const level::LevelFile written = level::serialize_level(parsed);
  require(std::equal(written.begin(), written.end(), first.begin()),
          "a level file is written back byte for byte as read");

  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    std::uint8_t byte = first[level::kHeaderSize + k];
    require(parsed.cells[k] == byte, "cells are taken as they stand");
    level::TileCode shown = level::editor_cell(byte);
    require(shown <= level::kMaxTileCode, "the editor holds only tile codes");
    require(shown == (byte <= 63 ? byte : level::kFloor), "codes above 63 become floor");
  }

  // Each control's bit and field reads its own bits and writing it changes nothing else.
  for (const level::HeaderBit& field : level::kHeaderBits) {
    bool on = level::header_bit(parsed.header, field);
    require(on == (((first[field.byte] >> field.bit) & 1) != 0), "a check box reads its bit");
    level::LevelHeader flipped = parsed.header;
    level::set_header_bit(flipped, field, !on);
    for (std::size_t i = 0; i < level::kHeaderSize; ++i) {
      unsigned diff = flipped.bytes[i] ^ parsed.header.bytes[i];
      require(diff == (static_cast<int>(i) == field.byte ? 1u << field.bit : 0u),
              "setting a check box's bit changes that bit only");
    }
  }
  for (const level::NibbleField& field : level::kNibbleFields) {
    int value = level::nibble(parsed.header, field);
    require(value == ((first[field.byte] >> field.shift) & 15), "a scroll bar reads its field");
    level::LevelHeader changed = parsed.header;
    level::set_nibble(changed, field, 15 - value);
    require(level::nibble(changed, field) == 15 - value, "a field keeps what is set");
    for (std::size_t i = 0; i < level::kHeaderSize; ++i) {
      unsigned diff = changed.bytes[i] ^ parsed.header.bytes[i];
      unsigned allowed = static_cast<int>(i) == field.byte ? 15u << field.shift : 0u;
      require((diff & ~allowed) == 0, "setting a field changes its four bits only");
    }
  }
  return 0;
}
