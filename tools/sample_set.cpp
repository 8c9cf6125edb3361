/*
 * Builds the whole sample ROM set in memory, from seeded random numbers and two drawn mazes. A
 * level starts as a Canvas, which a generator carves into walls and floor before scattering
 * monsters, goods, start and exit over the floor that is left. build_sample_set then encodes the
 * levels bank by bank, puts the resulting pattern table into each level's header, writes header
 * and stream as one record and points a directory entry at it. Generators share one Rng per maze
 * and scatter draws until it hits floor, so an added draw or a moved wall can change everything
 * drawn later in that maze.
 */
#include "tools/sample_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "attribute_editor/core/attribute_file.h"
#include "level_editor/core/tiles.h"
#include "maze_packer/maze_encoder.h"
#include "rom_common/hero_patch.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_opcodes.h"
#include "rom_common/maze_stream.h"
#include "tools/tile_chars.h"

namespace tools {
namespace {

using level::kFloor;
using level::kWall;
using level::TileCode;

constexpr int kRows = level::kRows;  // grid rows 0 to 31; the level holds rows 1 to 31
constexpr int kColumns = level::kColumns;

// Tile codes the mazes are furnished with.
constexpr TileCode kDestructibleWall = 5;
constexpr TileCode kTrapWall = 7;
constexpr TileCode kTrap = 10;
constexpr TileCode kHorizontalDoor = 13;
constexpr TileCode kVerticalDoor = 14;
constexpr TileCode kExitTo6 = 17;
// Codes 18 to 23 are drawn as a range by furnish, which takes kDeath - 1 as the upper end; 24 gets
// a chance of its own there.
constexpr TileCode kGhost = 18;
constexpr TileCode kDeath = 24;
// The kFirst and kLast pairs are inclusive ends of runs of neighbouring codes, handed to Rng::tile
// as they stand.
constexpr TileCode kFirstGenerator = 28;
constexpr TileCode kLastGenerator = 45;
constexpr TileCode kTreasure = 46;
constexpr TileCode kBagOfGold = 48;
constexpr TileCode kFirstFood = 49;
constexpr TileCode kLastPotion = 52;
constexpr TileCode kKey = 53;
constexpr TileCode kFirstPowerUp = 54;
constexpr TileCode kLastPowerUp = 59;
constexpr TileCode kTransporter = 62;

// Each draw is a statement of its own: a compiler may evaluate a call's arguments in any order
// (g++ goes from the last, clang from the first), and the set must be the same bytes from every
// compiler, em++ included. The draws keep the order g++ always gave them.

// splitmix64: small, and the same on every platform and compiler.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // Only this addition changes the state; the lines below mix a copy of it into the result. The
    // unsigned arithmetic wraps at 64 bits, which the generator counts on.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be at least 1, since 0 would divide by zero and a negative n would
  // turn into a huge unsigned divisor.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Both ends can come up: between(5, 9) is 5 + below(5), so 5 to 9. hi must not be less than lo;
  // equal ends are fine and still use up a draw.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // below(100) gives 0 to 99, so chance(30) holds for the 30 values 0 to 29.
  bool chance(int percent) { return below(100) < percent; }
  TileCode tile(TileCode lo, TileCode hi) { return static_cast<TileCode>(between(lo, hi)); }

 private:
  std::uint64_t state_;
};

// A maze being drawn; rows 1 to 31 as in the level, anything outside is ignored.
class Canvas {
 public:
  explicit Canvas(TileCode fill = kFloor) { cells_.fill(fill); }

  // Row 0 counts as outside because the level has no cells for it; the canvas begins at row 1.
  static bool inside(int row, int col) {
    return row >= 1 && row <= kRows - 1 && col >= 0 && col < kColumns;
  }
  // Reads as wall outside the canvas, so a caller looking for floor can't settle on a cell that
  // put would drop.
  TileCode at(int row, int col) const { return inside(row, col) ? cells_[index(row, col)] : kWall; }
  void put(int row, int col, TileCode t) {
    if (inside(row, col)) {
      cells_[index(row, col)] = t;
    }
  }
  // Both corners belong to the rectangle, so rect(r, c, r, c, t) sets one cell. A second corner
  // above or left of the first sets nothing.
  void rect(int r0, int c0, int r1, int c1, TileCode t) {
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        put(r, c, t);
      }
    }
  }
  void frame(int r0, int c0, int r1, int c1, TileCode t) {
    for (int c = c0; c <= c1; ++c) {
      put(r0, c, t);
      put(r1, c, t);
    }
    for (int r = r0; r <= r1; ++r) {
      put(r, c0, t);
      put(r, c1, t);
    }
  }
  // Row 1 is the first row the level holds, so this wall lies directly under the top wall of row
  // 0.
  void border() { frame(1, 0, kRows - 1, kColumns - 1, kWall); }

  // Puts the tile on a random floor cell (a few tries, then gives up quietly).
  bool scatter(Rng& rng, TileCode t, int r0 = 1, int c0 = 0, int r1 = kRows - 1,
               int c1 = kColumns - 1) {
    // Each try draws a row and then a column, so the number of draws depends on how full the area
    // is. Only floor is replaced, which keeps walls, doors and earlier finds in place. After 200
    // misses the caller gets false and the canvas is unchanged.
    for (int attempt = 0; attempt < 200; ++attempt) {
      int r = rng.between(r0, r1);
      int c = rng.between(c0, c1);
      if (at(r, c) == kFloor) {
        put(r, c, t);
        return true;
      }
    }
    return false;
  }

  // The start and the exit every maze must have; the start kept away from the exit.
  void start_and_exit(Rng& rng, bool exit_to_6 = false) {
    // The start is first sought in rows 1 to 10 and columns 0 to 15, the exit in rows 20 to 31 and
    // columns 16 to 31, which keeps them at least ten rows apart. A tile already on the canvas is
    // left as the only one of its kind.
    if (!has(level::kStartTile)) {
      scatter(rng, level::kStartTile, 1, 0, 10, 15);
    }
    if (!has(level::kExitTile)) {
      scatter(rng, level::kExitTile, 20, 16, kRows - 1, kColumns - 1);
    }
    // Asked again because the corner may have had no floor to hit. The second search covers the
    // whole canvas, so the distance between start and exit is no longer kept.
    if (!has(level::kStartTile)) {
      scatter(rng, level::kStartTile);
    }
    if (!has(level::kExitTile)) {
      scatter(rng, level::kExitTile);
    }
    // An extra exit beside the normal one, placed last so that it can't take the floor those two
    // need.
    if (exit_to_6) {
      scatter(rng, kExitTo6);
    }
  }

  // A typical mix of monsters, generators and things to pick up.
  void furnish(Rng& rng, int monsters, int generators, int goods) {
    // Monsters come first, then generators, then goods, each on floor the earlier ones left. In a
    // cramped maze the later kinds are the ones that go short.
    for (int i = 0; i < monsters; ++i) {
      scatter(rng, rng.tile(kGhost, kDeath - 1));
    }
    if (rng.chance(30)) {
      scatter(rng, kDeath);
    }
    for (int i = 0; i < generators; ++i) {
      scatter(rng, rng.tile(kFirstGenerator, kLastGenerator));
    }
    for (int i = 0; i < goods; ++i) {
      // Of six equal draws, one picks among codes 46 to 48, two among 49 to 52, one is a key, one
      // picks among 54 to 59 and the last is plain treasure. Code 46 therefore comes up with
      // chance 1/6 + 1/18, or 2 in 9.
      switch (rng.below(6)) {
        case 0:
          scatter(rng, rng.tile(kTreasure, kBagOfGold));
          break;
        case 1:
        case 2:
          scatter(rng, rng.tile(kFirstFood, kLastPotion));
          break;
        case 3:
          scatter(rng, kKey);
          break;
        case 4:
          scatter(rng, rng.tile(kFirstPowerUp, kLastPowerUp));
          break;
        default:
          scatter(rng, kTreasure);
          break;
      }
    }
  }

  bool has(TileCode t) const { return std::find(cells_.begin(), cells_.end(), t) != cells_.end(); }
  const level::Cells& cells() const { return cells_; }

 private:
  // Row 1, column 0 is cell 0 and row 31, column 31 is cell 30 * 32 + 31 = 991. There is no range
  // check here: at and put ask inside first.
  static std::size_t index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kColumns + col);
  }
  level::Cells cells_{};
};

// Drawn by hand, one character a cell (tools/tile_chars.h), rows 1 to 31.
using Drawing = std::array<std::string_view, kRows - 1>;

// Runs at compile time in the static_assert below. A drawing with too few strings fails as well,
// because the missing ones are empty views of size 0.
constexpr bool well_drawn(const Drawing& drawing) {
  for (std::string_view row : drawing) {
    if (row.size() != kColumns) {
      return false;
    }
    for (char c : row) {
      if (!tile_of_char(c)) {
        return false;
      }
    }
  }
  return true;
}

// Maze 1. The strings are read left to right and two share a source line, so the first on a line
// is an odd row and the second an even one; row 31 stands alone.
constexpr Drawing kFirstSteps = {
    "################################", "#S.......#...........#.........#",
    "#........#...g.......#...T.....#", "#...f....#...........|.........#",
    "#........#.....G.....#.........#", "#........-...........#....g....#",
    "#........#...........#.........#", "#####-####...g.......####-######",
    "#........#...........#.........#", "#...g....#############....k....#",
    "#........#...........#.........#", "#........|...T...T...#.........#",
    "#...G....#...........#...g.....#", "#........#...........|.........#",
    "#........#############.........#", "######-###.....................#",
    "#..........................d...#", "#....T.........g...............#",
    "#..............................#", "#######|########.###############",
    "#..............#.#.............#", "#..f...........#.#......G......#",
    "#..............#.#.............#", "#......g.......-.-...g.........#",
    "#..............#.#.............#", "#####.##########.#######.#######",
    "#..............................#", "#..n....N...........F......T...#",
    "#..............................#", "#......................g......X#",
    "################################",
};

// Maze 2, laid out in source like the drawing above.
constexpr Drawing kCells = {
    "################################", "#S.#.....#.....#.....#.....#...#",
    "#..#..g..#..T..#..n..#..g..#...#", "#..#.....#.....#.....#.....#...#",
    "#..#..#..#..#..#..#..#..#..#...#", "#..#..#..#..#..#..#..#..#..#.f.#",
    "#.....#.....#.....#.....#......#", "#.....#..G..#.....#..N..#......#",
    "#######################-########", "#......................#.......#",
    "#.TTTTTTT.........g....#..BBB..#", "#......................#.......#",
    "#..####################|###....#", "#..#..................#...#....#",
    "#..#..ggg.......D.....#.X.#....#", "#..#..................#...#....#",
    "#..#....J.........J...##-##....#", "#..#...........................#",
    "#..###########.###########.....#", "#..............#...............#",
    "#......f.......#.......k.......#", "#..............#...............#",
    "#.111111111111.#.222222222222..#", "#..............#...............#",
    "#......n.......-.......n.......#", "#..............#...............#",
    "#..M.......M...#...M.......M...#", "#..............#...............#",
    "#.......F......#......F........#", "#..............#...............#",
    "################################",
};

// drawn indexes each string up to column 31 and dereferences tile_of_char without a test; this
// check is what makes both valid. A new drawing has to be added here too.
static_assert(well_drawn(kFirstSteps) && well_drawn(kCells));

Canvas drawn(const Drawing& drawing) {
  Canvas canvas;
  for (int r = 1; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      canvas.put(
          r, c,
          *tile_of_char(drawing[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)]));
    }
  }
  return canvas;
}

// Rooms split off by walls with doors in them, the rooms furnished.
Canvas rooms(Rng& rng) {
  // The cuts are the rows and columns where walls stand, with the border walls as first and last
  // entry, so neighbouring entries enclose a strip of rooms. Inner cuts are at least 4 apart and
  // stop before 28, which leaves at least 3 cells in each strip and keeps the between calls below
  // from getting an empty range.
  Canvas m;
  m.border();
  std::vector<int> cuts_c{0};
  for (int c = rng.between(5, 9); c < kColumns - 4; c += rng.between(5, 10)) {
    cuts_c.push_back(c);
  }
  cuts_c.push_back(kColumns - 1);
  std::vector<int> cuts_r{1};
  for (int r = rng.between(5, 8); r < kRows - 4; r += rng.between(5, 9)) {
    cuts_r.push_back(r);
  }
  cuts_r.push_back(kRows - 1);
  // Starts at 1 and stops before the last entry: the border walls get no openings.
  for (std::size_t i = 1; i + 1 < cuts_c.size(); ++i) {
    int c = cuts_c[i];
    for (int r = 1; r < kRows; ++r) {
      m.put(r, c, kWall);
    }
    // One opening for each strip of rows, strictly between two row cuts, so each room on the left
    // is joined to its neighbour on the right and the walls across drawn next can't cover the
    // opening.
    for (std::size_t j = 0; j + 1 < cuts_r.size(); ++j) {
      int r = rng.between(cuts_r[j] + 1, cuts_r[j + 1] - 1);
      m.put(r, c, rng.chance(70) ? kVerticalDoor : kFloor);
    }
  }
  // Drawn after the upright walls and right over them. Openings lie strictly between column cuts,
  // so none falls on a crossing, where it would lead into an upright wall.
  for (std::size_t j = 1; j + 1 < cuts_r.size(); ++j) {
    int r = cuts_r[j];
    for (int c = 0; c < kColumns; ++c) {
      m.put(r, c, kWall);
    }
    for (std::size_t i = 0; i + 1 < cuts_c.size(); ++i) {
      int c = rng.between(cuts_c[i] + 1, cuts_c[i + 1] - 1);
      m.put(r, c, rng.chance(70) ? kHorizontalDoor : kFloor);
    }
  }
  {
    const int goods = rng.between(6, 12);
    const int generators = rng.between(3, 6);
    const int monsters = rng.between(8, 18);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// An open hall with square pillars on a grid.
Canvas pillars(Rng& rng) {
  Canvas m;
  m.border();
  int size = rng.between(1, 2);
  // The aisles are step - size, so 2 to 4 cells wide, whatever the pillar size.
  int step = size + rng.between(2, 4);
  int r0 = rng.between(3, 4);
  int c0 = rng.between(2, 4);
  // The bounds keep at least one free row and column before the border. With size 2, step 5 and r0
  // 3 the pillars start at rows 3, 8, ..., 28; the last fills rows 28 and 29 and row 30 stays
  // open.
  for (int r = r0; r + size < kRows - 1; r += step) {
    for (int c = c0; c + size < kColumns - 1; c += step) {
      TileCode t = rng.chance(15) ? kDestructibleWall : kWall;
      m.rect(r, c, r + size - 1, c + size - 1, t);
    }
  }
  {
    const int goods = rng.between(5, 10);
    const int generators = rng.between(4, 8);
    const int monsters = rng.between(12, 25);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng, rng.chance(20));
  return m;
}

// Visits every cell of a rows x columns lattice once by a random depth-first walk: open(i, j)
// for the first cell and for each cell reached, then join(i, j, ni, nj) for the step that
// reached (ni, nj) from (i, j).
template <class Open, class Join>
void depth_first_walk(Rng& rng, int rows, int columns, Open open, Join join) {
  // One flag per lattice cell, in row order. rows and columns must be at least 1, as the first
  // cell is drawn with below.
  std::vector<bool> seen(static_cast<std::size_t>(rows * columns));
  // Marks a cell when it is reached, not when it is left, so no cell gets onto the stack twice.
  // With one join per cell after the first, the joins form a tree: exactly one path leads from any
  // cell to any other.
  auto visit = [&](int i, int j) {
    seen[static_cast<std::size_t>(i * columns + j)] = true;
    open(i, j);
  };
  int first_i = rng.below(rows);
  int first_j = rng.below(columns);
  std::vector<std::pair<int, int>> stack{{first_i, first_j}};
  visit(first_i, first_j);
  while (!stack.empty()) {
    // The cell stays on the stack while it has unseen neighbours, so the walk can come back to it
    // and branch off.
    auto [i, j] = stack.back();
    std::vector<std::pair<int, int>> free;
    for (auto [di, dj] : std::array<std::pair<int, int>, 4>{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}}) {
      int ni = i + di, nj = j + dj;
      if (ni >= 0 && nj >= 0 && ni < rows && nj < columns &&
          !seen[static_cast<std::size_t>(ni * columns + nj)]) {
        free.emplace_back(ni, nj);
      }
    }
    // A dead end: step back to the cell this one was reached from. Once the first cell is popped
    // too, every cell has been seen.
    if (free.empty()) {
      stack.pop_back();
      continue;
    }
    auto [ni, nj] = free[static_cast<std::size_t>(rng.below(static_cast<int>(free.size())))];
    visit(ni, nj);
    join(i, j, ni, nj);
    stack.emplace_back(ni, nj);
  }
}

// A labyrinth of corridors two cells wide, carved by a depth-first walk.
Canvas labyrinth(Rng& rng) {
  // Starts as solid wall, so border and inner walls are simply what the walk leaves uncarved.
  Canvas m(kWall);
  constexpr int kCellsAcross = 10;  // walls at columns 0, 3, ..., 30; corridors between
  // Square (0, 0) is rows 2 to 3, columns 1 to 2; square (9, 9) is rows 29 to 30, columns 28 to
  // 29. On the right, columns 30 and 31 both stay wall.
  auto open = [&](int i, int j) { m.rect(2 + 3 * i, 1 + 3 * j, 3 + 3 * i, 2 + 3 * j, kFloor); };
  // Knock out the wall between the two corridor squares.
  auto join = [&](int i, int j, int ni, int nj) {
    // Carves the box around both squares, with min and max because the step may go up or left.
    // From (0, 0) to (0, 1) that is rows 2 to 3, columns 1 to 5, which opens wall column 3.
    m.rect(std::min(2 + 3 * i, 2 + 3 * ni), std::min(1 + 3 * j, 1 + 3 * nj),
           std::max(3 + 3 * i, 3 + 3 * ni), std::max(2 + 3 * j, 2 + 3 * nj), kFloor);
  };
  depth_first_walk(rng, kCellsAcross, kCellsAcross, open, join);
  {
    const int goods = rng.between(5, 10);
    const int generators = rng.between(2, 5);
    const int monsters = rng.between(6, 14);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// Upright walls every 3 to 5 columns, each with one opening, by turns near the bottom and near the
// top, so the way through winds up and down the maze.
Canvas serpentine(Rng& rng) {
  Canvas m;
  m.border();
  int step = rng.between(3, 5);
  bool gap_low = rng.chance(50);
  for (int c = step; c < kColumns - 2; c += step) {
    for (int r = 1; r < kRows; ++r) {
      m.put(r, c, kWall);
    }
    // Row 29 or 30 for a low gap, row 2 or 3 for a high one, clear of the border rows 1 and 31.
    int gap = gap_low ? kRows - 2 - rng.below(2) : 2 + rng.below(2);
    m.put(gap, c, rng.chance(50) ? kVerticalDoor : kFloor);
    // A second open cell on the side towards the middle makes the opening two cells high: a low
    // gap at 30 also opens 29, a high one at 2 also opens 3. Stepping the other way could break
    // through the border.
    m.put(gap + (gap_low ? -1 : 1), c, kFloor);
    gap_low = !gap_low;
  }
  {
    const int goods = rng.between(4, 8);
    const int generators = rng.between(3, 6);
    const int monsters = rng.between(10, 20);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// Like the serpentine, but with walls across.
Canvas terraces(Rng& rng) {
  Canvas m;
  m.border();
  int step = rng.between(3, 5);
  bool gap_right = rng.chance(50);
  for (int r = 1 + step; r < kRows - 2; r += step) {
    for (int c = 0; c < kColumns; ++c) {
      m.put(r, c, rng.chance(4) ? kTrapWall : kWall);
    }
    // The left cell of a gap two wide: columns 27 to 29 on the right or 1 to 3 on the left, so
    // neither cell touches the side walls.
    int gap = gap_right ? kColumns - 3 - rng.below(3) : 1 + rng.below(3);
    m.rect(r, gap, r, gap + 1, kFloor);
    // The door takes only the left cell; the right one stays floor, so the terrace can be passed
    // without opening it.
    if (rng.chance(40)) {
      m.put(r, gap, kHorizontalDoor);
    }
    gap_right = !gap_right;
  }
  {
    const int goods = rng.between(4, 8);
    const int generators = rng.between(3, 6);
    const int monsters = rng.between(10, 20);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// Caves grown from noise by a few rounds of smoothing.
Canvas caves(Rng& rng) {
  Canvas m;
  for (int r = 1; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      m.put(r, c, rng.chance(42) ? kWall : kFloor);
    }
  }
  m.border();
  for (int round = 0; round < 4; ++round) {
    // Counts are read from m and results go into a copy, so that each cell is judged by the
    // previous round. Changing m in place would let cells already smoothed sway those after them.
    // The loops leave out the border, which the copy carries over.
    Canvas next = m;
    for (int r = 2; r < kRows - 1; ++r) {
      for (int c = 1; c < kColumns - 1; ++c) {
        // The cell itself is among the nine counted, so 5 is a plain majority: a wall with four
        // wall neighbours stays a wall, while a floor cell needs five to become one.
        int walls = 0;
        for (int dr = -1; dr <= 1; ++dr) {
          for (int dc = -1; dc <= 1; ++dc) {
            walls += m.at(r + dr, c + dc) == kWall;
          }
        }
        next.put(r, c, walls >= 5 ? kWall : kFloor);
      }
    }
    m = next;
  }
  {
    const int goods = rng.between(4, 8);
    const int generators = rng.between(2, 5);
    const int monsters = rng.between(8, 16);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// A treasure vault: rows of treasure and columns of food between walls, locked behind doors.
Canvas vault(Rng& rng) {
  Canvas m;
  m.border();
  // top is 8 to 12 and bottom 16 to 24, which leaves room above the vault for the trap walls and
  // at least 7 rows inside it.
  int top = rng.between(8, 12);
  int bottom = top + rng.between(8, 12);
  m.frame(top, 4, bottom, 27, kWall);
  m.put(top, rng.between(8, 23), kHorizontalDoor);
  m.put(bottom, rng.between(8, 23), kHorizontalDoor);
  TileCode riches = rng.tile(kTreasure, kBagOfGold);
  // Rows two apart from the walls, every third one filled. Each runs from column 7 to an end
  // between 13 and 21, so it can't reach the food column at 22 to 25.
  for (int r = top + 2; r < bottom - 1; r += 3) {
    m.rect(r, 7, r, 7 + 2 * rng.between(3, 7), riches);
  }
  TileCode food = rng.tile(kFirstFood, kLastPotion);
  int column = rng.between(22, 25);
  m.rect(top + 2, column, bottom - 2, column, food);
  for (int k = 0; k < 2; ++k) {
    m.scatter(rng, kKey, 1, 0, top - 1, kColumns - 1);
  }
  // The band takes two rows and the trap the row under it, all above the vault. With top at 8,
  // trap_row is 3 to 5; at 5 the walls fill rows 5 and 6 and the trap lies in row 7.
  int trap_row = rng.between(3, top - 3);
  m.rect(trap_row, 6, trap_row + 1, 25, kTrapWall);
  m.put(trap_row + 2, rng.between(6, 25), kTrap);
  {
    const int goods = 2;
    const int generators = rng.between(3, 5);
    const int monsters = rng.between(10, 18);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// Nested walls round the middle, each with a gap, and the exit inside.
Canvas rings(Rng& rng) {
  Canvas m;
  m.border();
  // Four rings, k from 1 to 4, with two free cells between one and the next. The outermost spans
  // rows 4 to 28 and columns 3 to 28, the innermost rows 13 to 19 and columns 12 to 19.
  for (int k = 1; 3 * k < 15; ++k) {
    int r0 = 1 + 3 * k, c0 = 3 * k, r1 = kRows - 1 - 3 * k, c1 = kColumns - 1 - 3 * k;
    if (r0 >= r1 || c0 >= c1) {
      break;
    }
    m.frame(r0, c0, r1, c1, kWall);
    // One opening per ring on a random side, corners excluded: a door in the top or left wall,
    // bare floor in the bottom or right one.
    switch (rng.below(4)) {
      case 0:
        m.put(r0, rng.between(c0 + 1, c1 - 1), kHorizontalDoor);
        break;
      case 1:
        m.put(r1, rng.between(c0 + 1, c1 - 1), kFloor);
        break;
      case 2:
        m.put(rng.between(r0 + 1, r1 - 1), c0, kVerticalDoor);
        break;
      default:
        m.put(rng.between(r0 + 1, r1 - 1), c1, kFloor);
        break;
    }
  }
  // Inside the innermost ring, with the start outside the outermost. Both are set before furnish,
  // which fills only floor and so can't cover them; start_and_exit isn't needed here.
  m.put(16, 15, level::kExitTile);
  m.put(2, 1, level::kStartTile);
  {
    const int goods = rng.between(4, 8);
    const int generators = rng.between(2, 5);
    const int monsters = rng.between(10, 18);
    m.furnish(rng, monsters, generators, goods);
  }
  return m;
}

// Open ground crowded with generators in ranks, and transporters to get about.
Canvas hordes(Rng& rng) {
  Canvas m;
  m.border();
  TileCode generator = rng.tile(kFirstGenerator, kLastGenerator);
  // The spacing is drawn anew after every row and every generator, so the ranks are uneven and
  // don't line up.
  for (int r = 5; r < kRows - 4; r += rng.between(4, 6)) {
    for (int c = rng.between(3, 5); c < kColumns - 3; c += rng.between(3, 5)) {
      m.put(r, c, generator);
    }
  }
  for (int k = 0; k < 3; ++k) {
    m.scatter(rng, kTransporter);
  }
  {
    const int goods = rng.between(4, 8);
    // The ranks above already supply the generators, so furnish adds none.
    const int generators = 0;
    const int monsters = rng.between(20, 30);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng, rng.chance(30));
  return m;
}

// Stairs of wall running corner to corner.
Canvas diagonals(Rng& rng) {
  Canvas m;
  m.border();
  int gap = rng.between(5, 8);
  // d is the column where a stair would meet row 0. It starts at -32 so that stairs entering from
  // the left edge are drawn too; put drops the cells that fall off the canvas.
  for (int d = -kRows; d < kColumns; d += gap) {
    for (int r = 1; r < kRows; ++r) {
      int c = d + r;
      // A skipped row opens the stair. The draw is made for cells off the canvas as well, so the
      // number of draws depends only on gap.
      if (rng.chance(8)) {
        continue;
      }
      // Two cells wide so that the steps overlap: row r covers c and c + 1, the next row c + 1 and
      // c + 2. With one cell a row the steps would touch only at their corners.
      m.put(r, c, kWall);
      m.put(r, c + 1, kWall);
    }
  }
  {
    const int goods = rng.between(4, 8);
    const int generators = rng.between(2, 4);
    const int monsters = rng.between(8, 16);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// A labyrinth of corridors one cell wide: the hardest kind to compress.
Canvas narrow_labyrinth(Rng& rng) {
  Canvas m(kWall);
  constexpr int kAcross = 15, kDown = 15;  // corridor cells at odd columns and even rows
  auto cell = [](int i, int j) { return std::pair<int, int>{2 + 2 * i, 1 + 2 * j}; };
  auto open = [&](int i, int j) {
    auto [r, c] = cell(i, j);
    m.put(r, c, kFloor);
  };
  auto join = [&](int i, int j, int ni, int nj) {
    auto [r0, c0] = cell(i, j);
    auto [r1, c1] = cell(ni, nj);
    // Neighbouring corridor cells lie two apart, so the midpoint is the single wall cell between
    // them: (2, 1) and (2, 3) give (2, 2).
    m.put((r0 + r1) / 2, (c0 + c1) / 2, rng.chance(6) ? kVerticalDoor : kFloor);
  };
  depth_first_walk(rng, kDown, kAcross, open, join);
  {
    const int goods = rng.between(6, 12);
    const int generators = rng.between(2, 4);
    const int monsters = rng.between(6, 12);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng);
  return m;
}

// Open ground strewn with rubble: destructible walls, traps and treasure lying about.
Canvas rubble(Rng& rng) {
  Canvas m;
  m.border();
  // The limit is drawn again on each pass, and the loop ends at the first draw that isn't above i,
  // so 60 to 110 pieces are tried. Drawing it once before the loop would shift all later draws and
  // change these mazes.
  for (int i = 0; i < rng.between(60, 110); ++i) {
    m.scatter(rng, rng.chance(70) ? kDestructibleWall : rng.tile(kTrapWall, kTrap));
  }
  for (int i = 0; i < 4; ++i) {
    int r = rng.between(3, 26), c = rng.between(2, 25);
    const int width = rng.between(1, 4);
    const int height = rng.between(1, 3);
    // Both corners count, so a block is height + 1 rows by width + 1 columns, 2 by 2 up to 4 by 5.
    // It ends at row 29 and column 29 at most and covers any rubble under it.
    m.rect(r, c, r + height, c + width, kWall);
  }
  {
    const int goods = rng.between(8, 14);
    const int generators = rng.between(3, 6);
    const int monsters = rng.between(12, 20);
    m.furnish(rng, monsters, generators, goods);
  }
  m.start_and_exit(rng, rng.chance(25));
  return m;
}

using Generator = Canvas (*)(Rng&);
// Picked by maze number modulo 12, so the order here decides which maze gets which style: maze 3
// is a serpentine, 12 has rooms, 13 has pillars. Adding or moving an entry reshuffles the set.
constexpr std::array<Generator, 12> kGenerators = {
    rooms, pillars, labyrinth, serpentine, terraces, caves,
    vault, rings,   hordes,    diagonals,  rubble,   narrow_labyrinth};

// Realistic settings: a few flag bits, patterns and colours; the pattern table is left zero.
level::LevelHeader settings(Rng& rng) {
  level::LevelHeader header;
  // Makes eight draws whatever the outcome, lowest bit first, so another percentage leaves the
  // draws after it in step.
  auto sparse = [&](int percent) {
    std::uint8_t bits = 0;
    for (int b = 0; b < 8; ++b) {
      if (rng.chance(percent)) {
        bits = static_cast<std::uint8_t>(bits | 1u << b);
      }
    }
    return bits;
  };
  header.bytes[0] = sparse(10);
  header.bytes[1] = sparse(12);
  header.bytes[2] = sparse(15);
  header.bytes[3] = sparse(20);
  header.bytes[4] =
      static_cast<std::uint8_t>(sparse(15) & 0x3F);  // rarely off screen or fake exits
  header.bytes[5] = static_cast<std::uint8_t>(rng.below(16) << 4 | rng.below(16));
  header.bytes[6] = static_cast<std::uint8_t>(rng.below(16) << 4 | rng.below(16));
  return header;
}

level::Level make_level(int maze) {
  // The seed depends on the maze number alone, so a level doesn't change when others do. The
  // settings are drawn first from the same Rng; one more draw there would alter the generated
  // maze.
  Rng rng(0xD0E5'0000ull + static_cast<std::uint64_t>(maze));
  level::Level level;
  level.header = settings(rng);
  Canvas canvas = maze == 1 ? drawn(kFirstSteps)
                  : maze == 2
                      ? drawn(kCells)
                      : kGenerators[static_cast<std::size_t>(maze) % kGenerators.size()](rng);
  level.cells = canvas.cells();
  return level;
}

// Replaces one opcode in the middle of the stream by the longest floor row, so that the cursor
// runs past the last cell. Tries later opcodes until the decoder agrees that it is garbled.
std::optional<rom::Bytes> garbled(const rom::Bytes& stream, const level::LevelHeader& header) {
  // Each try starts from a fresh copy and a fresh grid, so the result differs from the stream in
  // one byte and has the same length. An empty stream gives nullopt.
  for (std::size_t at = stream.size() / 2; at < stream.size(); ++at) {
    rom::Bytes damaged = stream;
    damaged[at] = rom::kFloorRowOp | rom::kLongCountMask;
    rom::Grid grid = rom::initial_grid();
    if (!rom::decode_maze_stream(damaged, 0, header, grid).clean()) {
      return damaged;
    }
  }
  return std::nullopt;
}

// Junk in the bits the extractor ignores, for a few mazes: bits 12 to 31 of the entry.
constexpr std::array<int, 4> kJunkEntries = {5, 42, 77, 100};
constexpr std::uint32_t kRomBase = 0x00030000;  // where the game sees the 10A/10B pair

// Hero attributes as a plausible game would have them, patched in as the attribute patcher
// patches an attribute file. Every other byte is a deterministic stand-in for program code.
void fill_hero_chips(SampleSet& set) {
  // A seed of its own keeps the hero bytes independent of the mazes.
  Rng rng(0x6A6B);
  set.hero_a.resize(rom::kHeroChipSize);
  set.hero_b.resize(rom::kHeroChipSize);
  // The filler goes in before the patch, which then works on the same buffers; filling afterwards
  // would wipe out the attributes.
  for (std::size_t k = 0; k < rom::kHeroChipSize; ++k) {
    set.hero_a[k] = static_cast<std::uint8_t>(rng.next());
    set.hero_b[k] = static_cast<std::uint8_t>(rng.next());
  }
  // Speeds moderate, fast, moderate, fastest, the extra speeds one step faster; armor is never
  // patched; shot powers in bytes 16 to 23.
  const attributes::AttributeFile attributes = {2,
                                                3,
                                                2,
                                                4,
                                                3,
                                                4,
                                                3,
                                                5,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                attributes::NoChoice,
                                                3,
                                                2,
                                                4,
                                                1,
                                                4,
                                                5,
                                                6,
                                                3};
  rom::patch_hero_chips(attributes, rom::HeroChip(set.hero_a.data(), rom::kHeroChipSize),
                        rom::HeroChip(set.hero_b.data(), rom::kHeroChipSize));
}

}  // namespace

// Maze n is at index n - 1. The pattern tables are still zero here; build_sample_set fills them in
// once a maze is encoded.
std::vector<level::Level> sample_levels() {
  std::vector<level::Level> levels;
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    levels.push_back(make_level(maze));
  }
  return levels;
}

// Stops at the first maze that can't be encoded, garbled or fitted in, and returns only the error,
// so a caller never sees a half-filled set.
rom::Result<SampleSet, LayoutError> build_sample_set() {
  SampleSet set;
  set.levels = sample_levels();
  set.record_offsets.resize(set.levels.size());
  set.record_sizes.resize(set.levels.size());

  // Serves the filler bytes ahead of the first directory entry and then the junk bits further
  // down, so a change in the filler's length also changes the junk.
  Rng rng(0x10A10B);
  for (std::size_t p = 0; p < rom::directory_entry_offset(1); ++p) {
    set.program.set_byte(p, static_cast<std::uint8_t>(rng.next()));
  }

  for (const rom::Bank& bank : rom::kBankTable) {
    // Both at and end are offsets into the whole program ROM, not into the bank. The bank at base
    // 0 starts its records behind the directory.
    std::size_t at = bank.base == 0 ? rom::kDirectoryEnd : bank.base;
    const std::size_t end = bank.base + rom::kBankSize;
    for (int maze = bank.first_maze; maze <= bank.last_maze; ++maze) {
      // A reference, so the pattern table set below also reaches set.levels and whatever is later
      // made from those levels.
      level::Level& level = set.levels[static_cast<std::size_t>(maze - 1)];
      packer::EncodeResult encoded = packer::encode_maze_stream(level.cells);
      if (!encoded) {
        return LayoutError{"maze " + std::to_string(maze) + ": " + encoded.error().message()};
      }
      // Has to come before the garbling check, which decodes with this header, and before the
      // header bytes are copied into the ROM.
      rom::set_pattern_table(level.header, encoded.value().patterns);
      rom::Bytes stream = encoded.value().stream;
      if (maze == kGarbledMaze) {
        auto damaged = garbled(stream, level.header);
        if (!damaged) {
          return LayoutError{"maze " + std::to_string(maze) + " cannot be garbled"};
        }
        // Only the ROM record is damaged; the cells in set.levels remain those of the intact maze.
        stream = *damaged;
      }

      const std::size_t size = level::kHeaderSize + stream.size();
      // Tested before any byte of the record is written. A record that ends exactly at end still
      // fits.
      if (at + size > end) {
        // The first bank also holds the directory, so its records start at its end.
        return LayoutError{"mazes " + std::to_string(bank.first_maze) + " to " +
                           std::to_string(bank.last_maze) + " do not fit in their bank: the " +
                           "record of maze " + std::to_string(maze) + " would end " +
                           std::to_string(at + size - bank.base) +
                           " bytes into it, and a bank holds " + std::to_string(rom::kBankSize)};
      }
      for (std::size_t i = 0; i < level::kHeaderSize; ++i) {
        set.program.set_byte(at + i, level.header.bytes[i]);
      }
      for (std::size_t i = 0; i < stream.size(); ++i) {
        set.program.set_byte(at + level::kHeaderSize + i, stream[i]);
      }

      // The entry holds the record's address as the game sees it: a record at offset 0x1234 gets
      // 0x00031234.
      std::uint32_t entry = kRomBase + static_cast<std::uint32_t>(at);
      if (std::find(kJunkEntries.begin(), kJunkEntries.end(), maze) != kJunkEntries.end()) {
        // Keeps the record's offset within its bank and takes the other bits from the draw, which
        // is made only for the mazes listed.
        entry = rom::entry_with_offset(static_cast<std::uint32_t>(rng.next()),
                                       rom::entry_in_bank(entry));
      }
      set.program.set_long_word(rom::directory_entry_offset(maze), entry);
      set.record_offsets[static_cast<std::size_t>(maze - 1)] = at;
      set.record_sizes[static_cast<std::size_t>(maze - 1)] = size;
      // Moved on last, because the entry and the recorded offset need the record's start. The next
      // record follows without padding.
      at += size;
    }
  }
  fill_hero_chips(set);
  return set;
}

}  // namespace tools
