// Unit Grid: the maze editor's main window, TForm1. The level being edited is the grid of 992
// cell images with their codes in MazeCells, and its header is the state of 40 check boxes
// and four scroll bars; cells are edited by dragging palette tiles or other cells onto them.
#pragma once

#include <QWidget>
#include <array>
#include <map>
#include <vector>

#include "level_editor/core/level.h"
#include "ui_common/file_dialog.h"

class QCheckBox;
class QScrollBar;

namespace ui {
class Image;
}

namespace tilewright {

class TAboutBox;

// Image indexes: the window creates its image controls first and finds them by that order.
// 0 to 991 are the grid cells (cell index k at k), 992 to 1055 the palette (code t at 992 + t).
inline constexpr int kFirstPaletteImage = static_cast<int>(level::kCellCount);
inline constexpr int kImageCount = kFirstPaletteImage + level::kTileCount;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The code of every cell on screen, by cell index. All floor at start, when the grid images
  // still show no picture.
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
  // that is no grid image and a source that is none of the window's images.
  void Image1DragDrop(QObject* sender, QObject* source);

  // Load: asks OpenDialog1 for a level file, reads and checks its first 1003 bytes, and only
  // then shows them (show_level). A cancel, or a file that is missing, unreadable or shorter
  // than 1003 bytes, leaves the window exactly as it was; a failure is shown in the error box.
  void BitBtn1Click(QObject* sender);
  // Load as it goes once OpenDialog1 has returned `name`, which the dialog then remembers: the
  // program start calls it with a file named on the command line.
  void open_level(const QString& name);
  // Save: asks SaveDialog1 for a name and writes the level on screen there (level_on_screen),
  // 1003 bytes, replacing any file of that name without a question. The bytes go to a
  // temporary file that takes the name only when complete, so a failed Save (shown in the
  // error box) leaves an existing file as it was. Changes nothing in the window.
  void BitBtn2Click(QObject* sender);
  // Clear: every check box clear, every cell floor with the floor tile's picture. The scroll
  // bars stay where they are.
  void BitBtn3Click(QObject* sender);
  void BitBtn4Click(QObject* sender);  // shows the About box, modeless, in front

  // The header bits become the check boxes, the nibbles of bytes 5 and 6 the scroll bars, and
  // each cell takes its palette tile's picture and code, a code above 63 becoming floor. Bytes
  // 7 to 10 are not kept.
  void show_level(const level::Level& level);
  // The level the window shows: header bytes 0 to 6 from the controls, 7 to 10 zero, the cells
  // from MazeCells with any code above 63 as floor.
  level::Level level_on_screen() const;

 private:
  void create_images();
  // Each adds its focusable controls to `tab_order` under their tab positions.
  void create_header_controls(std::map<int, QWidget*>& tab_order);
  void create_buttons(std::map<int, QWidget*>& tab_order);
  // The part of Load after its dialog: reads the file OpenDialog1 names.
  void load_chosen_level();

  std::vector<ui::Image*> images_;
  std::array<QCheckBox*, 41> check_boxes_{};  // [n] is CheckBoxn; [0] stays empty
  std::array<QScrollBar*, 5> scroll_bars_{};  // [n] is ScrollBarn; [0] stays empty
  ui::FileDialog OpenDialog1;
  ui::FileDialog SaveDialog1;
  TAboutBox* about_box_ = nullptr;
};

}  // namespace tilewright
