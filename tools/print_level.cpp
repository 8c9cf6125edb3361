// print_level FILE: prints a level file as a map, one character a cell (tools/tile_chars.h),
// with row 0 (the top wall, which the file does not hold) above it, a legend of the tiles it
// uses and its header bytes. Exits 1 on wrong usage, 2 when the file cannot be read or is
// shorter than a level.
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "level_editor/core/level.h"
#include "level_editor/core/tiles.h"
#include "rom_files/image_files.h"
#include "tools/tile_chars.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_level FILE\n");
    return 1;
  }
  const std::string name = argv[1];
  rom::Result<rom::LevelFileRead> read = files::read_level_file(name);
  if (!read) {
    std::fprintf(stderr, "print_level: %s: cannot %s (%s)\n", name.c_str(),
                 read.error().action.c_str(), read.error().reason().c_str());
    return 2;
  }
  if (!read.value().complete()) {
    std::fprintf(stderr, "print_level: %s: %zu bytes, a level file has %zu\n", name.c_str(),
                 read.value().present, level::kFileSize);
    return 2;
  }
  const level::Level lvl = level::parse_level(read.value().bytes);

  std::array<bool, 256> used{};
  std::string map(level::kColumns, tools::tile_char(level::kWall));
  map += "   row 0, the top wall\n";
  for (std::size_t k = 0; k < lvl.cells.size(); ++k) {
    used[lvl.cells[k]] = true;
    map += tools::tile_char(lvl.cells[k]);
    if (k % level::kColumns == level::kColumns - 1) {
      map += '\n';
    }
  }
  std::fputs(map.c_str(), stdout);

  std::printf("\n");
  for (int t = 0; t < level::kTileCount; ++t) {
    if (used[static_cast<std::size_t>(t)]) {
      std::printf("  %c %s\n", tools::tile_char(static_cast<level::TileCode>(t)),
                  std::string(level::kTileNames[static_cast<std::size_t>(t)]).c_str());
    }
  }
  for (std::size_t b = level::kTileCount; b < used.size(); ++b) {
    if (used[b]) {
      std::printf("  (blank) a byte above 63, which the editor loads as floor\n");
      break;
    }
  }
  std::printf("\nheader:");
  for (std::size_t i = 0; i < level::kHeaderSize; ++i) {
    std::printf(" %02X", lvl.header.bytes[i]);
    if (i == 6) {
      std::printf(" |");
    }
  }
  std::printf("   (settings | pattern table)\n");
  return 0;
}
