// Unit LevelInfo: the maze editor's information window, a window of its own that F2 shows and
// hides beside the main window: the level's file and whether the level differs from it, what
// the last Load took from a file that is no level file as it stands, the cell under the pointer,
// the brush, the level's problems as CHIP_CHECK lint finds them, and, where the main window has a
// source for it, the space budget of the maze the level would go to. It shows what info::level_info
// gives; it holds no state of the level.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "level_editor/core/level.h"
#include "level_info/level_info.h"

class QLabel;
class QListWidget;

namespace tilewright {

class TLevelInfo : public QWidget {
  Q_OBJECT

 public:
  explicit TLevelInfo(QWidget* parent);

  // The lines for `level`; the budget line from `budget` (hidden when it gives an empty text).
  void show_info(const info::LevelInfo& info, const QString& budget);

  // The file line ("File: maze_042.lvl (the level is as in the file)") and the load's note,
  // hidden when empty.
  void show_file(const QString& file, const QString& note);

  QString file_text() const;
  QString note_text() const;
  QString pointer_text() const;
  QString brush_text() const;
  QString budget_text() const;
  // The problems as shown, one a line; "No problems found." for none.
  QString problems_text() const;

 private:
  QLabel* file_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* pointer_ = nullptr;
  QLabel* brush_ = nullptr;
  QLabel* budget_ = nullptr;
  QListWidget* problems_ = nullptr;
  std::vector<std::string> shown_problems_;
};

}  // namespace tilewright
