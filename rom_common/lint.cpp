/*
 * Checks the bytes of a level or attribute file and words what it finds as warnings, without
 * changing the bytes. lint_file chooses the checker from the name's ending. The level checker
 * settles the size first, since the later steps need the full block of cells, then walks the cells
 * once in file order and last searches them for a start and an exit tile. Attribute files are
 * judged by attribute_file_faults, whose faults are only repacked here.
 */
#include "rom_common/lint.h"

#include <algorithm>
#include <cctype>

#include "attribute_editor/core/attribute_file.h"
#include "level_editor/core/level.h"
#include "level_editor/core/tiles.h"
#include "rom_common/accepted_files.h"

namespace rom {

namespace {

// "\"Wall\" (2)", or the byte itself when it is no tile.
std::string tile_text(std::uint8_t code) {
  // This test has to precede the name look-up, which is indexed by the code. A dragon's neighbour
  // can hold a byte above 63, so such codes do arrive here.
  if (code > level::kMaxTileCode)
    return std::to_string(code) + " (not a tile code)";
  std::string text = "\"";
  text += level::kTileNames[code];
  text += "\" (" + std::to_string(code) + ")";
  return text;
}

std::string cell_place(int row, int column) {
  return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

LintWarning at_cell(LintKind kind, int row, int column, const std::string& what) {
  return {kind, row, column, cell_place(row, column) + ": " + what};
}

// The cell at a maze row (1 to 31) and column, or nothing outside the level's cells.
const std::uint8_t* cell_at(std::span<const std::uint8_t> cells, int row, int column) {
  // The column needs its own test: column 32 of row 5 would otherwise yield column 0 of row 6. Row
  // 0 is refused because the file stores no cells for it.
  if (row < 1 || row >= level::kRows || column < 0 || column >= level::kColumns)
    return nullptr;
  // Row 5, column 3 is index 4 * 32 + 3 = 131.
  return &cells[static_cast<std::size_t>((row - 1) * level::kColumns + column)];
}

// Joins a phrase for each of the three neighbours that is not floor; an empty result means the
// dragon has its room.
std::string dragon_problems(std::span<const std::uint8_t> cells, int row, int column) {
  struct Neighbour {
    int row;
    int column;
    const char* where;
  };
  const Neighbour neighbours[] = {
      {row, column + 1, "right of it"},
      {row - 1, column, "above it"},
      {row - 1, column + 1, "above right of it"},
  };
  std::string problems;
  for (const Neighbour& n : neighbours) {
    const std::uint8_t* cell = cell_at(cells, n.row, n.column);
    std::string problem;
    // Tested before the null check, as cell_at returns null for row 0 too. For a dragon at row 1,
    // column 31, the cell above is reported as the top wall, but the other two, at column 32, as
    // outside the maze.
    if (n.row == 0 && n.column < level::kColumns) {
      problem = std::string(n.where) + " is the top wall";
    } else if (cell == nullptr) {
      problem = std::string(n.where) + " lies outside the maze";
    } else if (*cell != level::kFloor) {
      problem =
          std::string(n.where) + " (" + cell_place(n.row, n.column) + ") is " + tile_text(*cell);
    }
    if (problem.empty())
      continue;
    problems += (problems.empty() ? "" : "; ") + problem;
  }
  return problems;
}

}  // namespace

std::vector<LintWarning> lint_level(std::span<const std::uint8_t> file) {
  std::vector<LintWarning> warnings;
  // A short file must return before the subspan below, which would reach past its end; a long one
  // gets its warning and is still checked.
  if (file.size() != level::kFileSize) {
    const std::string text = LevelFault{LevelFault::Kind::kSize, file.size()}.text();
    if (file.size() < level::kFileSize) {
      warnings.push_back({LintKind::kFileSize, 0, 0, text + ", so its cells are not all there"});
      return warnings;
    }
    warnings.push_back({LintKind::kFileSize, 0, 0, text + "; the bytes after them are ignored"});
  }
  auto cells = file.subspan(level::kHeaderSize, level::kCellCount);

  for (std::size_t k = 0; k < cells.size(); ++k) {
    // The inverse of cell_at's index: k = 131 gives row 5, column 3.
    int row = static_cast<int>(k) / level::kColumns + 1;
    int column = static_cast<int>(k) % level::kColumns;
    std::uint8_t cell = cells[k];
    if (cell > level::kMaxTileCode) {
      const LevelFault fault{LevelFault::Kind::kNotATile, file.size(), k, cell};
      warnings.push_back({LintKind::kNotATile, row, column,
                          fault.text() +
                              "; the maze stream would read it as a run code, and the editor "
                              "loads it as floor"});
    } else if (cell == level::kDoNotUseTile) {
      warnings.push_back(at_cell(LintKind::kDoNotUse, row, column, tile_text(cell) + " is used"));
    } else if (cell == level::kDragonTile) {
      std::string problems = dragon_problems(cells, row, column);
      if (!problems.empty()) {
        warnings.push_back(at_cell(
            LintKind::kDragonArea, row, column,
            tile_text(cell) + " needs floor right of it, above it and above right; " + problems));
      }
    }
  }

  // One match is enough, so several start or exit tiles raise no warning.
  auto has = [&](level::TileCode code) {
    return std::find(cells.begin(), cells.end(), code) != cells.end();
  };
  if (!has(level::kStartTile)) {
    warnings.push_back({LintKind::kNoStart, 0, 0, "no " + tile_text(level::kStartTile) + " tile"});
  }
  if (!has(level::kExitTile)) {
    warnings.push_back({LintKind::kNoExit, 0, 0, "no " + tile_text(level::kExitTile) + " tile"});
  }
  return warnings;
}

std::vector<LintWarning> lint_attributes(std::span<const std::uint8_t> file) {
  std::vector<LintWarning> warnings;
  for (const attributes::AttributeFault& fault : attributes::attribute_file_faults(file)) {
    bool size = fault.kind == attributes::AttributeFault::Kind::kSize;
    warnings.push_back({size ? LintKind::kFileSize : LintKind::kNotAPosition, 0, 0, fault.text});
  }
  return warnings;
}

std::vector<LintWarning> lint_file(std::string_view name, std::span<const std::uint8_t> file) {
  constexpr std::string_view kAttributeExtension = ".atr";
  // The length test comes first so that stepping back four characters cannot pass the name's
  // start. Only the name's characters are lowered, so the constant must stay in lower case.
  bool attributes = name.size() >= kAttributeExtension.size() &&
                    std::equal(kAttributeExtension.begin(), kAttributeExtension.end(),
                               name.end() - kAttributeExtension.size(), [](char a, char b) {
                                 // std::tolower is undefined for negative values other than EOF,
                                 // which a plain char may hold, hence the cast.
                                 return a == std::tolower(static_cast<unsigned char>(b));
                               });
  return attributes ? lint_attributes(file) : lint_level(file);
}

}  // namespace rom
