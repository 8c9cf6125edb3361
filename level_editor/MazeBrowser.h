// The maze browser: a window of its own beside the main window, which it leaves as it is. It
// shows the 117 mazes of a ROM set (10A/10B, and 5A/5B when the user has them) as thumbnails
// under their numbers, garbled ones and those that lie in 5A/5B without their pair marked, and
// loads the one chosen (a double-click, or Enter) into the main window as Load loads a level
// file: all or nothing, one undoable step. The maze selected is the target of "Store in ROM
// set…", whose space budget for the level on screen shows under the thumbnails as you paint.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "level_editor/core/level.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/rom_set.h"
#include "rom_common/set_archive.h"
#include "rom_files/image_files.h"
#include "ui_common/file_dialog.h"

class QHBoxLayout;
class QLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace tilewright {

class TForm1;

// The side of a thumbnail cell at a device pixel ratio of 1; a maze is 32 of them square.
inline constexpr int kThumbnailCell = 4;

// A maze as the browser shows it: rom::draw_maze at `cell_pixels` (1 to 16; others are taken
// as the nearest of these) in the tile pictures' colours, the picture CHIP_CHECK draws.
QImage maze_thumbnail(const level::Cells& cells, int cell_pixels);

// The set that chip images name, 10A and 10B, then 5A and 5B or neither, read and checked
// in that order (files::read_rom_set), with its warning when its 10A and 10B look swapped; or,
// naming the file, why not: "10B.bin: File not found", "10A.bin: 16383 bytes; a 10A/10B image has
// 16384". A file larger than any chip image is not read. Any other count of names is refused.
std::variant<rom::OpenedSet, QString> read_set_files(const QStringList& names);
// The same without the warning.
std::variant<rom::RomSet, QString> read_rom_set(const QStringList& names);

// Where a window of `frame` size goes beside the editor's frame `editor` on a screen whose
// free area is `screen`: at its right where there is room, else at its left, else over it
// (32 pixels down and right), as for an unknown screen (an empty one). Its top is the editor's,
// moved up as far as the screen needs. A side where it would cover `taken` (another window
// beside the editor) counts as no room.
QPoint place_beside(const QRect& editor, const QSize& frame, const QRect& screen,
                    const QRect& taken = {});

// The one question of a store into a 5A/5B slot: the folder for the new images (with a button to
// choose it) and their four names, each editable, and which existing files they would replace.
class SlotStoreQuestion : public QDialog {
  Q_OBJECT

 public:
  // Starts with `folder` and `names` (10A, 10B, 5A, 5B).
  SlotStoreQuestion(QWidget* parent, const QString& folder, const QStringList& names);

  QLineEdit* folder_box() const { return folder_; }
  QLineEdit* name_box(int image) const { return names_[static_cast<std::size_t>(image)]; }
  // The four names in the folder, as they stand.
  QStringList outputs() const;
  // "new10A.bin and new5A.bin are there and would be replaced.", or that none is.
  QString replaced_text() const;

 private:
  void update_replaced();

  QLineEdit* folder_ = nullptr;
  std::array<QLineEdit*, 4> names_{};
  QLabel* replaced_ = nullptr;
};

class MazeBrowser : public QWidget {
  Q_OBJECT

 public:
  // Hidden until a set is shown; it stays in front of `form`, whose level it loads.
  explicit MazeBrowser(TForm1* form);

  // Ctrl+M: brings this window up, in front, on the set open (the command line's --rom, or the
  // one chosen before); with none open, asks for one as open_other_set does.
  void choose_set();
  // "Open ROM set…", Ctrl+O here: asks for 10A, then 10B, then 5A and 5B (a cancel of either
  // means no 5A/5B), reads them and shows their mazes here, in front. A cancel of 10A or 10B, or
  // a set that cannot be read (shown in the error box), leaves this window and the main window
  // as they were. A 10A and 10B that look swapped are named in the error box; the set is still
  // shown as given.
  void open_other_set();
  // The same for images named otherwise (the command line), 2 or 4 of them: each of the
  // dialogs takes its name as if chosen. The window is not brought up. Gives whether the set
  // could be read.
  bool open_set(const QStringList& names);
  // Shows the mazes of `set`, read from `names`, in place of any before.
  void show_set(rom::RomSet set, const QStringList& names);

  // Loads maze n (1 to 117) of the set shown into the main window, as Load loads a level file,
  // and makes it the target. A maze in 5A/5B when the set has no 5A/5B is refused in the error
  // box; a number outside the set shown (none while no set is shown) is ignored. Gives whether
  // the maze was loaded.
  bool load_maze(int number);
  // "Store in ROM set…": the level on screen, compressed, in place of the target maze (the one
  // selected or loaded last; none after a set is opened), in new 10A and 10B images whose names
  // the user gives; the images of the set shown are not written. Before any name is asked, a
  // level that does not fit its bank (even with its unchanged mazes re-encoded), no target, or
  // a target in 5A/5B is refused in the error box, saying what would help; when a free
  // 5A/5B slot would take the level, the box has Store in 5A/5B slot… as a button of its own,
  // which runs store_level_in_slot. The new images are
  // written both or neither, and the browser then shows their set, with the space left in the
  // maze's bank. A name that is an image of the set shown, or a failed write, is shown in the
  // error box and writes nothing. Gives whether the level was stored.
  bool store_level();
  // "Store in 5A/5B slot…": the same for a level that needs a slot: it goes to a free 5A/5B
  // slot (or its own, for a target in 5A/5B), and new 10A, 10B, 5A and 5B images are written,
  // all four or none, under the names one question (SlotStoreQuestion) asks for: the set's
  // folder and "new" before the inputs' names, offered. Refused, before any name, when the level
  // fits its bank (Store in ROM set… does that) or no slot is free.
  bool store_level_in_slot();
  // The target maze's budget line for a level ("Maze 42: needs 124 bytes, bank has 101: 23
  // over (fits in a 5A/5B slot)"); empty when no set is shown or no maze is the target.
  QString budget_text(const level::Level& level) const;
  // The main window calls this after every change to the level on screen: the budget line is
  // worked out again for it.
  void level_changed();
  // A level that came from a file is no maze of the set: nothing is the target until one is
  // chosen again.
  void forget_target();
  // open_set, then load_maze: the command line's --rom and --maze.
  bool open_maze(const QStringList& names, int number) {
    return open_set(names) && load_maze(number);
  }

  // The set shown, if any.
  const std::optional<rom::RomSet>& shown_set() const { return set_; }
  // Maze n at index n - 1; empty while no set is shown.
  const std::vector<rom::SetMaze>& mazes() const { return mazes_; }
  // One item a maze, in number order: its thumbnail, its number and its mark.
  QListWidget* thumbnails() const { return thumbnails_; }
  // The maze loaded last, or 0.
  int opened_maze() const { return opened_maze_; }
  // The spin box that names the target maze, 0 ("none") to 117.
  QSpinBox* target_box() const { return target_box_; }
  // The target maze, 0 for none.
  int target_maze() const;
  // What the set shown holds, or what became of the last store.
  QString summary() const;
  // The budget line shown for the level on screen (budget_text), kept up to date as it changes.
  QString budget_line() const;

 protected:
  // Enter on a thumbnail loads its maze.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a failed open says: the error box over whichever window the user is looking at.
  QWidget* box_parent();
  // Shows this window in front, beside the main window the first time, scrolled to the target.
  void bring_up();
  void scroll_to_target();
  // The constructor's phases.
  void title_dialogs();
  void build_thumbnails();
  QHBoxLayout* build_controls();
  void add_keys();
  // Reads the set and shows it; false, with the error box, when it cannot be read. One name is
  // a zip archive of the set.
  bool read_and_show(const QStringList& names);
  // The set of an archive, asking which member is a role where two could be or none is.
  bool read_archive_and_show(const QString& name);
  std::optional<rom::RoleSaid> ask_member(const rom::ArchiveRefusal& refusal);
  // Writes the archive again with the packed chips, then shows the new one.
  bool write_archive(const packer::PackedChips& chips, const QString& output);
  // The packing of the level on screen into the target, slots as `slot_use` says, or why not, in
  // the error box's words.
  // `slot_would_take_it`, when given, tells whether a free 5A/5B slot would take a level that
  // its bank refuses.
  std::variant<packer::PackedChips, QString> pack_on_screen(
      packer::SlotUse slot_use, bool* slot_would_take_it = nullptr) const;
  // Writes the chips under the names asked for, all or none, then shows the new set and what
  // became of the maze.
  bool write_and_show(const packer::PackedChips& chips, const QStringList& outputs);
  // The writing: false, with the error box, when nothing was written.
  bool write_chips(const packer::PackedChips& chips, const QStringList& outputs);
  // The new set in place of the one shown, maze `number` the target still.
  void show_stored(const packer::PackedChips& chips, const QStringList& outputs, int number);
  // The budget line again when the level on screen or the target changed.
  void refresh_budget();

  TForm1* form_;
  // 10A, 10B, 5A, 5B: each remembers the name last chosen in it.
  std::array<ui::FileDialog, 4> dialogs_;
  // The new 10A and 10B of a plain store; a slot store asks its one question instead.
  std::array<ui::FileDialog, 2> store_dialogs_;
  ui::FileDialog store_archive_dialog_{this, ui::FileRequest::Kind::kSave, "Zip archive|*.zip"};
  // The archive the set shown came from, when it came from one, and the roles the user chose.
  struct ShownArchive {
    std::string path;
    rom::Bytes bytes;
    rom::ArchiveSet set;
    std::vector<rom::RoleSaid> said;
  };
  std::optional<ShownArchive> archive_;
  QListWidget* thumbnails_ = nullptr;
  QLabel* summary_ = nullptr;
  QSpinBox* target_box_ = nullptr;
  QPushButton* store_ = nullptr;
  QPushButton* store_in_slot_ = nullptr;
  QLabel* budget_ = nullptr;
  std::optional<rom::RomSet> set_;
  std::optional<packer::BudgetPlanner> planner_;
  // What the budget line was worked out for: the target and the level.
  int budget_maze_ = -1;
  level::Level budget_level_;
  QStringList names_;  // the images of the set shown
  std::vector<rom::SetMaze> mazes_;
  int opened_maze_ = 0;
  bool placed_ = false;  // brought up beside the main window once
};

}  // namespace tilewright
