/*
 * Makes stamps from a tile or a level, finds where they land, turns them, and carries them through
 * text and back. Stamps taken from a level or a tile pass through editor_cell and parsed ones are
 * checked code by code, which keeps the codes within 0 to 63 for the two-digit text form. Cells
 * lie row by row, so the cell count must stay columns * rows, and code that fills a stamp sets all
 * three together. Parsing cuts the text into lines and then words that are views into the caller's
 * text, and the first failed check ends it with a message.
 */
#include "level_editor/core/stamp.h"

#include <algorithm>
#include <cctype>

#include "level_editor/core/tiles.h"

namespace level {

namespace {

constexpr std::string_view kTextName = "DUNMARROW STAMP";
// stamp_text needs 96 bytes for a row of 32 codes (64 digits, 31 spaces, a line end), so 31 rows
// and the first line come to 2998 bytes. The rest of the limit is room for added blanks.
constexpr std::size_t kMaxTextSize = 64 * 1024;
constexpr TileCode kHorizontalDoor = 13;
constexpr TileCode kVerticalDoor = 14;

// Where the cell at `p` of a stamp of `columns` x `rows` lands after `turn`.
GridPoint turned_point(GridPoint p, int columns, int rows, Turn turn) {
  // Points are {column, row}. In a stamp of 3 x 2 turned clockwise, the top left cell (0, 0) goes
  // to (1, 0), the top right of a result 2 columns wide and 3 rows high. A quarter turn therefore
  // needs the size before the turn, not after it.
  switch (turn) {
    case Turn::kMirrorLeftRight:
      return {columns - 1 - p.column, p.row};
    case Turn::kMirrorTopBottom:
      return {p.column, rows - 1 - p.row};
    case Turn::kClockwise:
      return {rows - 1 - p.row, p.column};
    case Turn::kAnticlockwise:
      return {p.row, columns - 1 - p.column};
  }
  return p;
}

// Mirrors leave both doors alone, since a horizontal door stays horizontal either way; only a
// quarter turn swaps 13 and 14.
TileCode turned_tile(TileCode code, Turn turn) {
  bool quarter = turn == Turn::kClockwise || turn == Turn::kAnticlockwise;
  if (quarter && code == kHorizontalDoor)
    return kVerticalDoor;
  if (quarter && code == kVerticalDoor)
    return kHorizontalDoor;
  return code;
}

std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Trimming comes before the test for blank lines, so a line holding only spaces or "\r" counts as
// blank. Blank lines are dropped at the two ends only: one between rows stays in the list and
// later makes the row count wrong. The views are valid only as long as the text behind them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(trimmed(text.substr(0, end)));
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  auto first = std::find_if(lines.begin(), lines.end(), [](auto l) { return !l.empty(); });
  lines.erase(lines.begin(), first);
  return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    // Trailing blanks leave an empty word at the end of the line, which is not a word to count.
    if (i > start)
      words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A size part: 1 to 3 digits, so a long run of digits cannot overflow.
int small_number(std::string_view s) {
  if (!all_digits(s) || s.size() > 3)
    return -1;
  int n = 0;
  for (char c : s)
    n = n * 10 + (c - '0');
  return n;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter because std::toupper is undefined for a negative char, which a
           // non-ASCII byte can be.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

StampTextError refused(std::string problem) {
  return StampTextError{std::move(problem)};
}

}  // namespace

Stamp tile_stamp(TileCode code) {
  return Stamp{1, 1, {editor_cell(code)}};
}

Stamp capture_stamp(const Level& level, GridPoint a, GridPoint b) {
  a = nearest_on_grid(a);
  b = nearest_on_grid(b);
  // The corners may be any two opposite ones: (5, 4) and (3, 6) give left 3 and top 4, hence 3
  // columns and 3 rows, both corners included.
  int left = std::min(a.column, b.column), top = std::min(a.row, b.row);
  Stamp stamp;
  stamp.columns = std::max(a.column, b.column) - left + 1;
  stamp.rows = std::max(a.row, b.row) - top + 1;
  // A new Stamp already holds one wall cell, which would otherwise stay in front and shift the
  // whole picture by one.
  stamp.cells.clear();
  stamp.cells.reserve(static_cast<std::size_t>(stamp.columns * stamp.rows));
  for (int row = top; row < top + stamp.rows; ++row) {
    for (int column = left; column < left + stamp.columns; ++column)
      stamp.cells.push_back(editor_cell(level.cells[cell_index({column, row})]));
  }
  return stamp;
}

Stamp whole_level_stamp(const Level& level) {
  return capture_stamp(level, {0, 0}, {kColumns - 1, kGridRows - 1});
}

GridRect stamp_area(const Stamp& stamp, GridPoint at) {
  GridPoint anchor = stamp.anchor();
  // Far off the grid the rectangle is empty either way; the clamp keeps the sums small.
  int left = std::clamp(at.column, -2 * kColumns, 2 * kColumns) - anchor.column;
  int top = std::clamp(at.row, -2 * kGridRows, 2 * kGridRows) - anchor.row;
  // A 3 x 2 stamp has its anchor at (1, 1). Put down at (0, 0) it starts at column -1 and row -1,
  // and the part left on the grid is columns 0 to 1 and row 0.
  GridRect area{std::max(left, 0), std::max(top, 0), std::min(left + stamp.columns, kColumns),
                std::min(top + stamp.rows, kGridRows)};
  // A rectangle wholly off the grid can have left beyond right; returning the default one makes
  // all empty areas compare equal.
  if (area.empty())
    return {};
  return area;
}

// Works in two passes: the first turns each cell alone, the second writes the dragon areas over
// that result. The order matters, as the first pass moves a marker away from the lower left of its
// area and may change doors inside it.
Stamp turned(const Stamp& stamp, Turn turn) {
  bool quarter = turn == Turn::kClockwise || turn == Turn::kAnticlockwise;
  Stamp result;
  result.columns = quarter ? stamp.rows : stamp.columns;
  result.rows = quarter ? stamp.columns : stamp.rows;
  result.cells.assign(stamp.cells.size(), kFloor);
  auto code_at = [&](GridPoint p) -> TileCode& {
    return result.cells[static_cast<std::size_t>(p.row * result.columns + p.column)];
  };
  for (int row = 0; row < stamp.rows; ++row) {
    for (int column = 0; column < stamp.columns; ++column) {
      code_at(turned_point({column, row}, stamp.columns, stamp.rows, turn)) =
          turned_tile(stamp.at(column, row), turn);
    }
  }
  // A marker at (c, r) stands for the area of columns c, c + 1 and rows r - 1, r. The area goes
  // where the turn puts it, but as one piece that is not turned itself, so the marker is at its
  // lower left again and turning back gives the same cells.
  for (int row = 1; row < stamp.rows; ++row) {
    for (int column = 0; column + 1 < stamp.columns; ++column) {
      if (stamp.at(column, row) != kDragonTile)
        continue;
      // Starts outside the possible range on both axes, so the first turned point replaces both
      // values. The smallest column and the largest row of the four points then give the new lower
      // left.
      GridPoint lower_left{kMaxStampColumns, -1};
      for (GridPoint p : {GridPoint{column, row}, GridPoint{column + 1, row},
                          GridPoint{column, row - 1}, GridPoint{column + 1, row - 1}}) {
        GridPoint q = turned_point(p, stamp.columns, stamp.rows, turn);
        lower_left.column = std::min(lower_left.column, q.column);
        lower_left.row = std::max(lower_left.row, q.row);
      }
      // Copies from the untouched input, not from the result. In a 2 x 2 stamp turned clockwise, a
      // marker at (0, 1) went to (0, 0) in the first pass; here lower_left is (0, 1) and the four
      // cells are put back as they were.
      for (int dy = -1; dy <= 0; ++dy) {
        for (int dx = 0; dx <= 1; ++dx)
          code_at({lower_left.column + dx, lower_left.row + dy}) = stamp.at(column + dx, row + dy);
      }
    }
  }
  return result;
}

std::string stamp_text(const Stamp& stamp) {
  std::string text = std::string(kTextName) + " " + std::to_string(stamp.columns) + "x" +
                     std::to_string(stamp.rows) + "\n";
  // Each cell takes three bytes: two digits and the space or line end after it.
  text.reserve(text.size() + stamp.cells.size() * 3);
  for (int row = 0; row < stamp.rows; ++row) {
    for (int column = 0; column < stamp.columns; ++column) {
      TileCode code = stamp.at(column, row);
      if (column > 0)
        text += ' ';
      text += static_cast<char>('0' + code / 10);
      text += static_cast<char>('0' + code % 10);
    }
    text += '\n';
  }
  return text;
}

std::variant<Stamp, StampTextError> parse_stamp_text(std::string_view text) {
  if (text.size() > kMaxTextSize)
    return refused("the text is longer than a stamp of 32 x 31 cells can be");
  std::vector<std::string_view> lines = lines_of(text);
  const std::string form = "the first line is not \"" + std::string(kTextName) + " COLUMNSxROWS\"";
  if (lines.empty())
    return refused("the text is empty; a stamp begins with \"" + std::string(kTextName) + "\"");
  std::vector<std::string_view> head = words_of(lines.front());
  // The size must be one word, so "3 x 2" gives five words and is refused.
  if (head.size() != 3 || !same_letters(head[0], "DUNMARROW") || !same_letters(head[1], "STAMP"))
    return refused(form);
  std::string_view size = head[2];
  std::size_t x = size.find_first_of("xX");
  if (x == std::string_view::npos)
    return refused(form);
  // Splits at the first x only. With "3x2x1" the second part is "2x1", which is not all digits and
  // gives -1, as an empty part does.
  int columns = small_number(size.substr(0, x));
  int rows = small_number(size.substr(x + 1));
  if (columns < 0 || rows < 0)
    return refused(form);
  // Zero passes small_number, so "0x5" gets this message about the range and not the one about the
  // form. Bounding the size here also bounds the loops below.
  if (columns < 1 || columns > kMaxStampColumns || rows < 1 || rows > kMaxStampRows) {
    return refused("the size " + std::string(size) + " is outside 1x1 to 32x31");
  }
  std::size_t given = lines.size() - 1;
  if (given != static_cast<std::size_t>(rows)) {
    return refused("the stamp has " + std::to_string(given) + " rows of codes, not " +
                   std::to_string(rows));
  }
  Stamp stamp;
  stamp.columns = columns;
  stamp.rows = rows;
  stamp.cells.clear();
  for (int row = 0; row < rows; ++row) {
    std::vector<std::string_view> codes = words_of(lines[static_cast<std::size_t>(row) + 1]);
    std::string where = "row " + std::to_string(row + 1);
    if (codes.size() != static_cast<std::size_t>(columns)) {
      return refused(where + " has " + std::to_string(codes.size()) + " codes, not " +
                     std::to_string(columns));
    }
    for (std::size_t c = 0; c < codes.size(); ++c) {
      std::string_view code = codes[c];
      // Requires two characters, so "7" and "007" are refused although small_number would read
      // them.
      int value = code.size() == 2 ? small_number(code) : -1;
      if (value < 0 || value > kMaxTileCode) {
        // At most eight characters of the word are quoted, so a long one cannot swell the message.
        return refused(where + ", code " + std::to_string(c + 1) + ": \"" +
                       std::string(code.substr(0, 8)) + "\" is not a code from 00 to 63");
      }
      stamp.cells.push_back(static_cast<TileCode>(value));
    }
  }
  return stamp;
}

}  // namespace level
