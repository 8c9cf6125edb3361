// The maze directory and the maze stream decoder on arbitrary pair images.
//
// Input: byte 0 picks a maze number from -2 to 119 (so numbers without a bank come up), bytes 1
// and 2 a raw stream offset; the rest is the pair image, exactly as long as the input makes it.
// Both the directory's record and the raw offset are decoded, each checked against a plain
// reference decoder that writes every run in full into a grid padded on both sides.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "level_editor/core/level.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_stream.h"
#include "rom_common/rom_pair.h"

namespace {

using fuzz::require;

std::optional<std::size_t> expected_record_offset(std::span<const std::uint8_t> image, int maze) {
  if (maze < 1 || maze > rom::kBankTable.back().last_maze)
    return std::nullopt;
  std::size_t bank = 0;
  while (rom::kBankTable[bank].last_maze < maze)
    ++bank;
  auto at = [&](std::size_t offset) -> unsigned {
    return offset < image.size() ? image[offset] : 0xFFu;
  };
  std::size_t entry = 12 + 4 * static_cast<std::size_t>(maze - 1);
  return rom::kBankTable[bank].base + (at(entry + 2) % 16) * 256 + at(entry + 3);
}

// Writes each run whole: the padding takes the cells above row 0 (a column run from row 1 can
// reach 15 rows up) and past cell 1023 (a run of 33 from cell 1023).
class ReferenceGrid {
 public:
  static constexpr long kBelow = 16 * 32;
  static constexpr long kAbove = 64;

  ReferenceGrid() {
    for (long i = 0; i < 1024; ++i)
      cells_[index(i)] = i < 32 ? 2 : 0;
  }
  void set(long cell, int value) {
    require(cell >= -kBelow && cell < 1024 + kAbove, "reference run inside its padding");
    cells_[index(cell)] = value;
  }
  int get(long cell) const { return cells_[index(cell)]; }

 private:
  static std::size_t index(long cell) { return static_cast<std::size_t>(cell + kBelow); }
  std::array<int, kBelow + 1024 + kAbove> cells_{};
};

struct ReferenceResult {
  ReferenceGrid grid;
  long cursor = 32;
  std::size_t read = 0;
};

ReferenceResult reference_decode(std::span<const std::uint8_t> image, std::size_t start,
                                 const level::LevelHeader& header) {
  ReferenceResult r;
  auto row = [&](int value, int count) {
    for (int i = 0; i < count; ++i)
      r.grid.set(r.cursor++, value);
  };
  auto column = [&](int value, int count) {
    for (int i = 0; i < count; ++i)
      r.grid.set(r.cursor - 32L * i, value);
    ++r.cursor;
  };
  int last = header.bytes[8] & 63;
  while (r.cursor < 1024) {
    std::size_t at = start + r.read++;
    int op = at < image.size() ? image[at] : 0xFF;
    if (op < 0x40) {
      row(op, 1);
      last = op;
    } else if (op < 0x80) {
      int entry = header.bytes[7 + (op >> 4) - 4];
      int tile = entry & 63;
      int count = (op & 15) + 1;
      last = tile;
      switch (entry >> 6) {
        case 0:
          if (op & 1) {
            column(tile, count);
          } else {
            row(tile, count);
          }
          break;
        case 1:
          row(0, count);
          row(tile, 1);
          break;
        case 2:
          row(tile, 1);
          row(0, count);
          break;
        default:
          row(2, count);
          row(tile, 1);
          break;
      }
    } else if (op < 0xA0) {
      row(last, (op & 31) + 1);
    } else if (op < 0xB0) {
      row(2, (op & 15) + 1);
    } else if (op < 0xC0) {
      column(2, (op & 15) + 1);
    } else if (op < 0xE0) {
      row(0, (op & 31) + 1);
    } else {
      row(0, (op & 31) + 1);
      row(2, 1);
    }
  }
  return r;
}

void check_decode(std::span<const std::uint8_t> image, std::size_t start,
                  const level::LevelHeader& header) {
  rom::Grid grid = rom::initial_grid();
  rom::DecodeResult result = rom::decode_maze_stream(image, start, header, grid);
  require(result.cursor >= 1024, "decoding stops only at cell 1024 or beyond");
  require(result.cursor <= 1024 + 32, "the last opcode overshoots by at most 32 cells");
  require(result.bytes_read >= 1 && result.bytes_read <= 992, "1 to 992 opcodes are read");
  for (level::TileCode cell : grid)
    require(cell <= level::kMaxTileCode, "every cell is 0 to 63");

  ReferenceResult expected = reference_decode(image, start, header);
  require(result.cursor == static_cast<std::size_t>(expected.cursor), "cursor as the reference");
  require(result.bytes_read == expected.read, "opcodes read as the reference");
  for (std::size_t i = 0; i < grid.size(); ++i) {
    require(grid[i] == expected.grid.get(static_cast<long>(i)), "cells as the reference");
  }
  require(rom::verdict_line(result) ==
              (result.cursor == 1024 ? "Maze not badly mauled.\n" : "Maze probably garbled.\n"),
          "the verdict follows the cursor");
}

// The image's even and odd bytes as two chips. Kept out of the coverage: the loop says nothing
// about the code under test and would only slow every run down.
__attribute__((no_sanitize("coverage"))) rom::RomPair pair_of(
    const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> a(image.size() / 2), b(image.size() / 2);
  for (std::size_t k = 0; k < a.size(); ++k) {
    a[k] = image[2 * k];
    b[k] = image[2 * k + 1];
  }
  return rom::RomPair::from_chips(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3)
    return 0;
  int maze = data[0] % 122 - 2;
  std::size_t raw_offset = static_cast<std::size_t>(data[1]) << 8 | data[2];
  // A copy of exactly the input's length, so any read past the image's end is a heap overflow.
  std::vector<std::uint8_t> image(data + 3, data + size);
  const rom::RomPair pair = pair_of(image);

  std::optional<std::size_t> record = rom::maze_record_offset(pair, maze);
  require(record == expected_record_offset(pair.bytes(), maze),
          "the record is the entry's low 12 bits in the maze's bank");
  if (record) {
    require(*record <= 0x7FFF, "a record offset lies in a 32768-byte pair");
    level::LevelHeader header = rom::read_record_header(pair, *record);
    for (std::size_t i = 0; i < header.bytes.size(); ++i) {
      require(header.bytes[i] == pair.byte(*record + i), "the header is the record's first bytes");
    }
    check_decode(pair.bytes(), *record + rom::kRecordStreamOffset, header);
  }

  level::LevelHeader raw_header;
  for (std::size_t i = 0; i < raw_header.bytes.size() && i < image.size(); ++i) {
    raw_header.bytes[i] = image[i];
  }
  check_decode(image, raw_offset, raw_header);
  return 0;
}
