// Which bytes an open takes as a level file or as an attribute file, and why it takes no other:
// the one rule of the page's opens, HEROWRIGHT's and CHIP_CHECK pack's. Each front end puts the
// file's name before the fault's text and says the rest in its own terms. TILEWRIGHT's Load
// keeps the design's looser rule (LevelFileRead: the first 1003 bytes of any file that has
// them, a cell above 63 shown as floor). Never reads outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "attribute_editor/core/attribute_file.h"
#include "level_editor/core/level.h"
#include "rom_common/result.h"

namespace rom {

// What keeps bytes from being a level file taken whole and as it stands.
struct LevelFault {
  enum class Kind {
    kSize,      // not exactly 1003 bytes: a short file lacks cells, a longer one holds more
    kNotATile,  // a cell above 63, which no tile shows and the maze stream reads as a run code
  };
  Kind kind;
  std::size_t size = 0;    // the file's bytes
  std::size_t cell = 0;    // kNotATile: which cell, 0 to 991
  std::uint8_t value = 0;  // kNotATile: the cell's byte

  int row() const { return static_cast<int>(cell) / level::kColumns + 1; }  // 1 to 31
  int column() const { return static_cast<int>(cell) % level::kColumns; }
  // For the user, without the file's name or a full stop: "1002 bytes; a level file has 1003",
  // "row 2, column 8: 64 is not a tile code (0 to 63)".
  std::string text() const;
};

// The level file `bytes` hold when they are exactly 1003 bytes whose every cell is a tile code;
// else the first fault: the size, then the first cell above 63 in file order.
Result<level::LevelFile, LevelFault> accept_level_file(std::span<const std::uint8_t> bytes);

// What a load by the looser rule (the first 1003 bytes of a file that has them, a cell above 63
// shown as floor) took from a file that accept_level_file refuses, for a front end to say so.
struct LooseLevelLoad {
  std::size_t size = 0;                        // the file's bytes, 1003 or more
  std::size_t cells_as_floor = 0;              // cells above 63 among those taken
  std::optional<LevelFault> first_not_a_tile;  // the first of them, in file order

  bool other_size() const { return size != level::kFileSize; }
};
// Nothing when `taken`, the first 1003 bytes of a file of `file_size` bytes, is a level file as it
// stands (accept_level_file takes it).
std::optional<LooseLevelLoad> loose_level_load(const level::LevelFile& taken,
                                               std::size_t file_size);

// Whether a file of `size` bytes named `name` is plainly no level file: neither 1003 bytes long
// nor named .lvl (in any case). What an open that arrives without a dialog (a drop) asks about.
bool plainly_no_level_file(std::string_view name, std::size_t size);

// The attribute file `bytes` hold when attribute_file_faults finds nothing in them; else its
// first fault: the size, then the first byte beyond its list. Of a longer file only the first 25
// bytes matter, so a reader may stop there.
Result<attributes::AttributeFile, attributes::AttributeFault> accept_attribute_file(
    std::span<const std::uint8_t> bytes);

}  // namespace rom
