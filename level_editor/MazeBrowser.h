// The maze browser: a window of its own beside the main window, which it leaves as it is. It
// shows the 117 mazes of a ROM set (10A/10B, and 5A/5B when the user has them) as thumbnails
// under their numbers, garbled ones and those that lie in 5A/5B without their pair marked, and
// loads the one chosen (a double-click, or Enter) into the main window as Load loads a level
// file: all or nothing, one undoable step.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "level_editor/core/level.h"
#include "rom_common/rom_set.h"
#include "ui_common/file_dialog.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace tilewright {

class TForm1;

// The side of a thumbnail cell at a device pixel ratio of 1; a maze is 32 of them square.
inline constexpr int kThumbnailCell = 4;

// A maze as the browser shows it: the wall row, then its 992 cells, each `cell_pixels` square
// (1 to 16; others are taken as the nearest of these). Pixel (x, y) of a cell is the mean colour of
// the pixels (i, j) of its tile picture with i * cell_pixels / 16 == x and j * cell_pixels / 16 ==
// y, rounded to nearest: for a side that divides 16 the mean of a square block. Codes above 63 show
// as floor, as in the editor.
QImage maze_thumbnail(const level::Cells& cells, int cell_pixels);

// The set that chip images name, 10A and 10B, then 5A and 5B or neither, read and checked; or,
// naming the file, why not: "10B.bin: File not found", "10A.bin: 16383 bytes; a 10A/10B image
// has 16384". A file larger than any chip image is not read. Any other count of names is
// refused.
std::variant<rom::RomSet, QString> read_rom_set(const QStringList& names);

class MazeBrowser : public QWidget {
  Q_OBJECT

 public:
  // Hidden until a set is shown; it stays in front of `form`, whose level it loads.
  explicit MazeBrowser(TForm1* form);

  // Asks for 10A, then 10B, then 5A and 5B (a cancel of either means no 5A/5B), reads them and
  // shows their mazes here, in front. A cancel of 10A or 10B, or a set that cannot be read
  // (shown in the error box), leaves this window and the main window as they were.
  void choose_set();
  // The same for images named otherwise (the command line), 2 or 4 of them: each of the
  // dialogs takes its name as if chosen. The window is not brought up. Gives whether the set
  // could be read.
  bool open_set(const QStringList& names);
  // Shows the mazes of `set`, read from `names`, in place of any before.
  void show_set(rom::RomSet set, const QStringList& names);

  // Loads maze n (1 to 117) of the set shown into the main window, as Load loads a level file.
  // A maze in 5A/5B when the set has no 5A/5B is refused in the error box; a number outside
  // the set shown (none while no set is shown) is ignored. Gives whether the maze was loaded.
  bool load_maze(int number);
  // "Store in ROM set…": the level on screen, compressed, in place of the maze that "Maze"
  // names (the one loaded last, by default), in new 10A and 10B images whose names the user
  // gives; the 10A/10B of the set shown are not written. The new images are written both or
  // neither, and the browser then shows their set, with the space left in the maze's bank. A
  // level that does not fit its bank, a name that is an image of the set shown, or a failed
  // write is shown in the error box and writes nothing. Gives whether the level was stored.
  bool store_level();
  // open_set, then load_maze: the command line's --rom and --maze.
  bool open_maze(const QStringList& names, int number) {
    return open_set(names) && load_maze(number);
  }

  const std::optional<rom::RomSet>& set() const { return set_; }
  // Maze n at index n - 1; empty while no set is shown.
  const std::vector<rom::SetMaze>& mazes() const { return mazes_; }
  // One item a maze, in number order: its thumbnail, its number and its mark.
  QListWidget* thumbnails() const { return thumbnails_; }
  // The maze loaded last, or 0.
  int opened_maze() const { return opened_maze_; }
  // The maze "Store in ROM set…" replaces.
  QSpinBox* store_maze() const { return store_maze_; }
  // What the set shown holds, or what became of the last store.
  QString summary() const;

 protected:
  // Enter on a thumbnail loads its maze.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a failed open says: the error box over whichever window the user is looking at.
  QWidget* box_parent();

  TForm1* form_;
  // 10A, 10B, 5A, 5B: each remembers the name last chosen in it.
  std::array<ui::FileDialog, 4> dialogs_;
  std::array<ui::FileDialog, 2> store_dialogs_;  // the new 10A, 10B
  QListWidget* thumbnails_ = nullptr;
  QLabel* summary_ = nullptr;
  QSpinBox* store_maze_ = nullptr;
  QPushButton* store_ = nullptr;
  std::optional<rom::RomSet> set_;
  QStringList names_;  // the images of the set shown
  std::vector<rom::SetMaze> mazes_;
  int opened_maze_ = 0;
};

}  // namespace tilewright
