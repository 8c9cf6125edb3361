/*
 * Keeps a level and a linear history of its edits. An editing call writes the new codes into
 * level_ at once and hands the old and new values to commit, which appends them to one flat list
 * shared by all steps; undo and redo replay a slice of that list and move done_. A stroke paints
 * level_ as it goes but becomes a step only in end_stroke, so the other edits, undo and redo end
 * an open stroke before they record or replay anything.
 */
#include "level_editor/core/edit_history.h"

#include <algorithm>
#include <cstdlib>

namespace level {

namespace {

constexpr int kCoordinateLimit = 4096;

GridPoint clamped(GridPoint p, int low_column, int high_column, int low_row, int high_row) {
  return {std::clamp(p.column, low_column, high_column), std::clamp(p.row, low_row, high_row)};
}

// Codes are normalised on the way in, so later comparisons with level_ can be plain equality, and
// a file that differs only in bytes the editor does not keep counts as no change.
Level normalised(const Level& level) {
  Level result = level;
  std::fill(result.header.bytes.begin() + kEditedHeaderBytes, result.header.bytes.end(), 0);
  for (TileCode& cell : result.cells)
    cell = editor_cell(cell);
  return result;
}

}  // namespace

// saved_ copies level_, which works because level_ is declared, and so initialised, before it.
EditHistory::EditHistory(const Level& start) : level_(normalised(start)), saved_(level_) {}

EditHistory::HeaderBytes EditHistory::edited_header() const {
  HeaderBytes bytes{};
  std::copy_n(level_.header.bytes.begin(), kEditedHeaderBytes, bytes.begin());
  return bytes;
}

void EditHistory::set_edited_header(const HeaderBytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), level_.header.bytes.begin());
}

Change EditHistory::commit(std::vector<CellChange> changes, const HeaderBytes* header_before) {
  Change change;
  change.header = header_before != nullptr;
  // Returning before the resize below is what lets an edit without effect keep the steps that
  // could be redone.
  if (changes.empty() && !change.header)
    return change;
  // What could have been redone is dropped for good.
  steps_.resize(done_);
  // The cell changes lie step after step, so the list is cut where the last kept step ends. With
  // steps of 3 and 2 changes and one undone, done_ is 1 and 3 changes remain.
  changes_.resize(done_ > 0 ? steps_.back().first + steps_.back().count : 0);

  Step step{};
  step.first = static_cast<std::uint32_t>(changes_.size());
  step.count = static_cast<std::uint32_t>(changes.size());
  step.header = change.header;
  if (header_before) {
    step.header_before = *header_before;
    // Read from level_, so the caller must have applied the new header before calling commit.
    step.header_after = edited_header();
  }
  change.cells.reserve(changes.size());
  for (const CellChange& c : changes)
    change.cells.push_back(c.cell);
  changes_.insert(changes_.end(), changes.begin(), changes.end());
  steps_.push_back(step);
  done_ = steps_.size();
  return change;
}

Change EditHistory::paint(const std::vector<std::uint16_t>& cells, TileCode code) {
  // The open stroke's cells are already in level_. Ending it first makes it the earlier step;
  // ended later, it would record this edit's codes as its own result.
  end_stroke();
  code = editor_cell(code);
  std::vector<CellChange> changes;
  for (std::uint16_t cell : cells) {
    TileCode& held = level_.cells[cell];
    // This also drops a cell listed twice: the second time it already holds the code.
    if (held == code)
      continue;
    changes.push_back({cell, held, code});
    held = code;
  }
  return commit(std::move(changes), nullptr);
}

Change EditHistory::set_cell(std::size_t cell, TileCode code) {
  if (cell >= kCellCount) {
    end_stroke();
    return {};
  }
  return paint({static_cast<std::uint16_t>(cell)}, code);
}

Change EditHistory::fill_rectangle(GridPoint a, GridPoint b, TileCode code) {
  a = nearest_on_grid(a);
  b = nearest_on_grid(b);
  std::vector<std::uint16_t> cells;
  for (int row = std::min(a.row, b.row); row <= std::max(a.row, b.row); ++row) {
    for (int column = std::min(a.column, b.column); column <= std::max(a.column, b.column);
         ++column) {
      cells.push_back(static_cast<std::uint16_t>(cell_index({column, row})));
    }
  }
  return paint(cells, code);
}

Change EditHistory::flood_fill(GridPoint start, TileCode code) {
  if (!on_grid(start)) {
    end_stroke();
    return {};
  }
  TileCode region = level_.cells[cell_index(start)];
  // level_ holds normalised codes, so the wanted code must be normalised too before the two are
  // compared.
  if (region == editor_cell(code)) {
    end_stroke();
    return {};
  }
  std::array<bool, kCellCount> seen{};
  std::vector<GridPoint> pending{start};
  seen[cell_index(start)] = true;
  std::vector<std::uint16_t> cells;
  while (!pending.empty()) {
    GridPoint p = pending.back();
    pending.pop_back();
    cells.push_back(static_cast<std::uint16_t>(cell_index(p)));
    const GridPoint neighbours[] = {
        {p.column - 1, p.row}, {p.column + 1, p.row}, {p.column, p.row - 1}, {p.column, p.row + 1}};
    for (GridPoint n : neighbours) {
      if (!on_grid(n) || seen[cell_index(n)] || level_.cells[cell_index(n)] != region)
        continue;
      // Marked when pushed, not when popped, so a cell reached from several neighbours enters the
      // list only once.
      seen[cell_index(n)] = true;
      pending.push_back(n);
    }
  }
  // The search visits cells in stack order, while a Change lists them in increasing order.
  std::sort(cells.begin(), cells.end());
  return paint(cells, code);
}

Change EditHistory::set_header(const LevelHeader& header) {
  end_stroke();
  HeaderBytes before = edited_header();
  HeaderBytes after{};
  std::copy_n(header.bytes.begin(), kEditedHeaderBytes, after.begin());
  if (after == before)
    return {};
  set_edited_header(after);
  return commit({}, &before);
}

Change EditHistory::replace(const Level& level) {
  end_stroke();
  Level next = normalised(level);
  HeaderBytes before = edited_header();
  std::vector<CellChange> changes;
  for (std::size_t k = 0; k < kCellCount; ++k) {
    if (level_.cells[k] != next.cells[k])
      changes.push_back({static_cast<std::uint16_t>(k), level_.cells[k], next.cells[k]});
  }
  // Both headers have zeros after the edited bytes, so a difference can only lie in bytes 0 to 6.
  // It must be tested before level_ is overwritten.
  bool header_changed = next.header != level_.header;
  level_ = next;
  return commit(std::move(changes), header_changed ? &before : nullptr);
}

Change EditHistory::place_stamp(const Stamp& stamp, GridPoint at) {
  end_stroke();
  GridRect area = stamp_area(stamp, at);
  std::vector<CellChange> changes;
  for (int row = area.top; row < area.bottom; ++row) {
    for (int column = area.left; column < area.right; ++column) {
      std::size_t k = cell_index({column, row});
      TileCode code = editor_cell(placed_code(stamp, at, {column, row}));
      if (level_.cells[k] == code)
        continue;
      changes.push_back({static_cast<std::uint16_t>(k), level_.cells[k], code});
      level_.cells[k] = code;
    }
  }
  return commit(std::move(changes), nullptr);
}

void EditHistory::begin_stroke(TileCode code) {
  begin_stroke(tile_stamp(code));
}

void EditHistory::begin_stroke(const Stamp& stamp) {
  end_stroke();
  stroke_open_ = true;
  stroke_stamp_ = stamp;
  // Normalised once here, so paint_point can compare the stamp's codes with level_ directly.
  for (TileCode& code : stroke_stamp_.cells)
    code = editor_cell(code);
  stroke_has_point_ = false;
  stroke_changes_.clear();
  stroke_touched_.fill(false);
}

void EditHistory::paint_point(GridPoint p, Change& change) {
  GridRect area = stamp_area(stroke_stamp_, p);
  GridPoint anchor = stroke_stamp_.anchor();
  for (int row = area.top; row < area.bottom; ++row) {
    for (int column = area.left; column < area.right; ++column) {
      std::size_t k = cell_index({column, row});
      // Turns a grid cell into a cell of the stamp: with p at column 10 and the anchor at column
      // 1, grid column 9 reads stamp column 0.
      TileCode code = stroke_stamp_.at(column - p.column + anchor.column, row - p.row + anchor.row);
      TileCode& held = level_.cells[k];
      if (held == code)
        continue;
      // Only the first change of a cell is recorded, so `before` stays the code from before the
      // stroke. For a cell going 5, 9, 7 the entry keeps 5, and end_stroke later fills in 7.
      if (!stroke_touched_[k]) {
        stroke_touched_[k] = true;
        stroke_changes_.push_back({static_cast<std::uint16_t>(k), held, code});
      }
      held = code;
      change.cells.push_back(static_cast<std::uint16_t>(k));
    }
  }
}

Change EditHistory::stroke_to(GridPoint point) {
  Change change;
  if (!stroke_open_)
    return change;
  // Bounds the line below to at most 8192 steps, however far off the pointer is reported.
  point = clamped(point, -kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, kCoordinateLimit);
  if (!stroke_has_point_) {
    stroke_has_point_ = true;
    stroke_last_ = point;
    paint_point(point, change);
    std::sort(change.cells.begin(), change.cells.end());
    return change;
  }
  // Bresenham's line from the last point (painted already) to this one, both ends included.
  GridPoint p = stroke_last_;
  // dy is kept negative, so one error term serves both axes. From (0,0) to (3,1) the error starts
  // at 2 and the points painted are (1,0), (2,1) and (3,1).
  int dx = std::abs(point.column - p.column), sx = p.column < point.column ? 1 : -1;
  int dy = -std::abs(point.row - p.row), sy = p.row < point.row ? 1 : -1;
  int error = dx + dy;
  while (p != point) {
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.column += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.row += sy;
    }
    paint_point(p, change);
  }
  stroke_last_ = point;
  std::sort(change.cells.begin(), change.cells.end());
  // Neighbouring placements of a stamp overlap, so one cell can change several times within a
  // line; unique needs the sort before it.
  change.cells.erase(std::unique(change.cells.begin(), change.cells.end()), change.cells.end());
  return change;
}

void EditHistory::end_stroke() {
  if (!stroke_open_)
    return;
  stroke_open_ = false;
  std::vector<CellChange> changes;
  changes.reserve(stroke_changes_.size());
  for (CellChange c : stroke_changes_) {
    c.after = level_.cells[c.cell];
    // A later placement may have put back what was there.
    if (c.after != c.before)
      changes.push_back(c);
  }
  stroke_changes_.clear();
  std::sort(changes.begin(), changes.end(),
            [](const CellChange& a, const CellChange& b) { return a.cell < b.cell; });
  commit(std::move(changes), nullptr);
}

Change EditHistory::cancel_stroke() {
  Change change;
  if (!stroke_open_)
    return change;
  stroke_open_ = false;
  // Each cell is listed once with its code from before the stroke, so the order of restoring does
  // not matter. steps_ is not touched, and redo stays possible.
  for (const CellChange& c : stroke_changes_) {
    level_.cells[c.cell] = c.before;
    change.cells.push_back(c.cell);
  }
  stroke_changes_.clear();
  std::sort(change.cells.begin(), change.cells.end());
  return change;
}

Change EditHistory::undo() {
  end_stroke();
  if (!can_undo())
    return {};
  // done_ counts the steps in force: at 3, undo replays steps_[2] backwards and leaves 2, and redo
  // replays the same step forwards.
  return replay(steps_[--done_], false);
}

Change EditHistory::redo() {
  // If the open stroke changed anything, ending it makes a new step, which drops the steps to
  // redo, and the call then returns nothing.
  end_stroke();
  if (!can_redo())
    return {};
  return replay(steps_[done_++], true);
}

Change EditHistory::replay(const Step& step, bool forward) {
  Change change;
  // No cell occurs twice within a step, so the same order serves both directions.
  for (std::uint32_t i = 0; i < step.count; ++i) {
    const CellChange& c = changes_[step.first + i];
    level_.cells[c.cell] = forward ? c.after : c.before;
    change.cells.push_back(c.cell);
  }
  if (step.header)
    set_edited_header(forward ? step.header_after : step.header_before);
  change.header = step.header;
  return change;
}

std::size_t EditHistory::memory_bytes() const {
  return steps_.capacity() * sizeof(Step) + changes_.capacity() * sizeof(CellChange) +
         stroke_changes_.capacity() * sizeof(CellChange);
}

}  // namespace level
