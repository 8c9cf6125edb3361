// Unit Grid: the maze editor's main window, TForm1. The level being edited is the grid of 992
// cell images with their codes in MazeCells, and its header is the state of 40 check boxes
// and four scroll bars; cells are edited by dragging palette tiles or other cells onto them.
//
// Beside that, through the right and middle mouse buttons and keys only: a brush (a click of
// either on a palette tile, a middle click or a Ctrl+Shift+right-click on a cell picks it),
// strokes (a right-click paints one cell, a right-drag a path), rectangles (Shift+right-drag)
// and flood fills (Ctrl+right-click) with it, undo (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y),
// Ctrl+O, Ctrl+S, Ctrl+N and F1 for the four buttons, a level file dropped from a file manager, and
// Ctrl+M for the maze browser, a window of its own that loads mazes of a ROM set (MazeBrowser).
// Stamps: Ctrl+Shift+right-drag takes a rectangle of cells as the brush, which a right-click or
// right-drag then puts down (its outline follows the pointer over the grid); X, Y, Z and Shift+Z
// mirror and turn it; Ctrl+C and Ctrl+V carry it through the clipboard as text; a right-click on a
// palette tile or Escape makes the brush a single tile again. F2 shows the level information window
// (TLevelInfo). Closing the window with changes since the last Load or Save asks whether to save
// them. Every change to the level is one step of a level::EditHistory, the only owner of the cells;
// the window maps mouse and keys to it and shows what each step changed, MazeCells included.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "level_editor/core/edit_history.h"
#include "level_editor/core/gesture.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"
#include "ui_common/file_dialog.h"

class QCheckBox;
class QKeySequence;
class QScrollBar;
class QShortcut;

namespace ui {
class Image;
}

namespace tilewright {

class MazeBrowser;
class TAboutBox;
class TLevelInfo;

// Image indexes: the window creates its image controls first and finds them by that order.
// 0 to 991 are the grid cells (cell index k at k), 992 to 1055 the palette (code t at 992 + t).
inline constexpr int kFirstPaletteImage = static_cast<int>(level::kCellCount);
inline constexpr int kImageCount = kFirstPaletteImage + level::kTileCount;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The code of every cell on screen, by cell index. All floor at start, when the grid images
  // still show no picture. A copy of the history's cells, refreshed wherever a change is shown;
  // nothing writes it otherwise.
  level::Cells MazeCells{};

  // The image at image index 0 to 1055, or nullptr for any other index.
  ui::Image* image(int index) const;
  // The image index of `control`, or -1 when it is none of this window's images.
  int image_index(const QObject* control) const;

  // CheckBox1 to CheckBox40 and ScrollBar1 to ScrollBar4 by number; nullptr for other numbers.
  QCheckBox* check_box(int n) const;
  QScrollBar* scroll_bar(int n) const;

  // The About box that "About" shows. The window does not own it.
  void set_about_box(TAboutBox* box) { about_box_ = box; }

  // Every grid cell takes a drop of any of the window's images.
  void Image1DragOver(QObject* sender, QObject* source, bool& accept);
  // sender is the grid image dropped on, source the dragged image: the target takes the
  // source's picture and its code (a cell's code, or a palette tile's own). Ignores a sender
  // that is no grid image and a source that is none of the window's images. A drop that
  // changes the cell's code is one undoable step.
  void Image1DragDrop(QObject* sender, QObject* source);

  // Load: asks OpenDialog1 for a level file, reads and checks its first 1003 bytes, and only
  // then shows them (show_level). A cancel, or a file that is missing, unreadable or shorter
  // than 1003 bytes, leaves the window exactly as it was; a failure is shown in the error box.
  void BitBtn1Click(QObject* sender);
  // Load as it goes once OpenDialog1 has returned `name`, which the dialog then remembers: the
  // program start calls it with a file named on the command line.
  void open_level(const QString& name);
  // The same for a file dropped from a file manager; one that is plainly no level file (neither
  // 1003 bytes nor named .lvl) is loaded only when the user says so. False when not asked to.
  bool open_dropped_level(const QString& name);
  // The same for a level file named on the command line: a failure's message names the file
  // ("a.lvl: File not found."), since no dialog has shown which one it was.
  void open_start_level(const QString& name);
  // Save: asks SaveDialog1 for a name and writes the level on screen there (level_on_screen),
  // 1003 bytes, replacing any file of that name without a question. The bytes go to a
  // temporary file that takes the name only when complete, so a failed Save (shown in the
  // error box) leaves an existing file as it was. Changes nothing in the window.
  void BitBtn2Click(QObject* sender);
  // Save as BitBtn2Click runs it; true when the level was written, false for a cancel or a
  // failure. Its dialog opens in the folder of the level's file (level_file), or of the set a
  // maze came from, offering the name last chosen in it.
  bool save_level();
  // Ctrl+S: writes the level to level_file() without a dialog; with no such file, save_level.
  bool save_in_place();
  // The file the level came from (Load, the command line, a drop) or was last saved to; empty at
  // start, after Clear and for a maze of the browser's set.
  const QString& level_file() const { return level_file_; }
  // A maze of a set, from `folder`, is on screen: no file is the level's, and Save's dialog
  // opens in that folder.
  void level_from_set(const QString& folder);
  // What the last Load took from a file that is no level file as it stands (another size, cells
  // above 63), in one line naming the file; empty otherwise.
  const QString& load_note() const { return load_note_; }
  // Clear: every check box clear, every cell floor with the floor tile's picture. The scroll
  // bars stay where they are.
  void BitBtn3Click(QObject* sender);
  void BitBtn4Click(QObject* sender);  // shows the About box, modeless, in front

  // The header bits become the check boxes, the nibbles of bytes 5 and 6 the scroll bars, and
  // each cell takes its palette tile's picture and code, a code above 63 becoming floor. Bytes
  // 7 to 10 are not kept. The one way a whole level comes in (Load, the command line, a file
  // dropped on the window): one undoable step, none when the level does not change. Gives
  // whether it made one.
  bool show_level(const level::Level& level);
  // The level the window shows: header bytes 0 to 6 from the controls, 7 to 10 zero, the cells
  // from MazeCells with any code above 63 as floor.
  level::Level level_on_screen() const;

  // Ctrl+M: the maze browser, made hidden at its first use; it lives as long as the window.
  MazeBrowser& maze_browser();

  // The code that right-button painting puts down; "Wall" at start. While a stamp is the brush,
  // the rectangle fill and the flood fill still use this code.
  level::TileCode brush() const { return gestures_.brush().tile; }
  // The stamp that right-clicks and right-drags put down, when the brush is one.
  const std::optional<level::Stamp>& stamp() const { return gestures_.brush().stamp; }
  void set_stamp(level::Stamp stamp);
  // X, Y, Z, Shift+Z: the stamp (or the single tile) mirrored or turned, as level::turned does.
  void turn_brush(level::Turn turn);
  // Ctrl+C: the stamp as text on the clipboard; with a single tile as the brush, the whole
  // level. Ctrl+V: the clipboard's text as the stamp, or a message box saying why it is none
  // (the brush then stays).
  void copy_brush();
  void paste_brush();
  // Whether the level differs from the one last loaded, saved or started with.
  bool level_changed() const { return history_.changed_since_saved(); }

  // F2: shows the level information window, or hides it when shown. Made at its first use.
  void toggle_level_info();
  TLevelInfo* level_info() const { return level_info_; }
  // Where the information window's budget line comes from: the text for a level, empty for no
  // line. None at start.
  void set_budget_source(std::function<QString(const level::Level&)> source);
  const level::EditHistory& history() const { return history_; }
  // The information window (when shown) and the maze browser's budget line again, for the level
  // as it is now: after every change, and after the browser's set changed under it.
  void update_level_info();
  // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y): one whole step back or forward, cells with their
  // pictures, check boxes and scroll bars as they were.
  void undo();
  void redo();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // With changes since the last Load or Save: asks whether to save them first (Save closes only
  // when the save succeeds, Cancel keeps the window).
  void closeEvent(QCloseEvent* event) override;

 private:
  void create_images();
  // Each adds its focusable controls to `tab_order` under their tab positions.
  void create_header_controls(std::map<int, QWidget*>& tab_order);
  void create_buttons(std::map<int, QWidget*>& tab_order);
  // The part of Load after its dialog: reads the file OpenDialog1 names; a failure's message
  // begins with `prefix`.
  void load_chosen_level(const QString& prefix = {});
  // Writes the level under `name`, as Save does once its dialog has returned it.
  bool write_level(const QString& name);
  // The level's file is `name` now, and Save's dialog opens in its folder.
  void follow_file(const QString& name);
  void create_keys();

  level::LevelHeader header_on_screen() const;
  // A check box or scroll bar changed: one step, unless the window itself set it.
  void header_changed();
  // Puts the history's level on screen where `change` says it changed.
  void show_change(const level::Change& change);
  // MazeCells from the history where `change` says the cells changed.
  void refresh_cells(const level::Change& change);
  // The check boxes and scroll bars as `header` has them, taken as no step of their own.
  void show_header(const level::LevelHeader& header);
  // Ends a right-button gesture as a release would, keeping what a stroke painted.
  void finish_gesture();
  void cancel_gesture();  // Escape: a stroke's cells put back, the outline gone, no step
  // Escape: a gesture open is cancelled; otherwise a stamp brush becomes the single tile again.
  void escape_pressed();
  void update_escape();
  // The stamp's outline where it would go with its anchor at `point`; hidden off the grid.
  void show_preview(level::GridPoint point);
  void hide_preview();
  // The outline of the rectangle being dragged or of the cell a pick takes, as the gesture's
  // preview has it; hidden for any other gesture.
  void show_outline();
  // Shows the brush the gestures now hold, which was `before`.
  void brush_changed(const level::Brush& before);
  void show_brush_cursor();
  // `keys` run `command` whichever control has the focus. Not while a file dialog or a message
  // box is open: those are windows of their own, and the keys work only in the active window.
  void add_key(const QKeySequence& keys, std::function<void()> command);

  std::vector<ui::Image*> images_;
  std::array<QCheckBox*, 41> check_boxes_{};  // [n] is CheckBoxn; [0] stays empty
  std::array<QScrollBar*, 5> scroll_bars_{};  // [n] is ScrollBarn; [0] stays empty
  ui::FileDialog OpenDialog1;
  ui::FileDialog SaveDialog1;
  TAboutBox* about_box_ = nullptr;
  MazeBrowser* maze_browser_ = nullptr;

  level::EditHistory history_;
  QString level_file_;
  QString load_note_;
  bool setting_controls_ = false;  // the window itself is setting check boxes and scroll bars
  // The right button's gestures, and the brush they put down.
  level::GestureMachine gestures_;
  Qt::MouseButton gesture_button_ = Qt::RightButton;  // the button the gesture began with
  std::optional<level::GridPoint> hover_;             // the grid cell under the pointer
  TLevelInfo* level_info_ = nullptr;
  std::function<QString(const level::Level&)> budget_source_;
  bool brush_cursor_shown_ = false;
  QShortcut* escape_ = nullptr;  // on only while a gesture runs or a stamp is the brush
  QWidget* outline_ = nullptr;   // the rectangle's outline, made at its first use
  QWidget* preview_ = nullptr;   // where the stamp would go, made at its first use
};

}  // namespace tilewright
