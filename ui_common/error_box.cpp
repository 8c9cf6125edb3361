#include "ui_common/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

#include "rom_files/file_io.h"
#include "ui_common/io_error_text.h"
#include "ui_common/text.h"

namespace ui {

namespace {

ScopedBoxShower::Shower& current_shower() {
  static ScopedBoxShower::Shower shower = [](QMessageBox& box) { box.exec(); };
  return shower;
}

}  // namespace

QString title_from_program_path(const QString& path) {
  QString name = QFileInfo(path).completeBaseName().toLower();
  if (!name.isEmpty())
    name[0] = name[0].toUpper();
  return name;
}

void show_error(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical,
                  title_from_program_path(QCoreApplication::applicationFilePath()), text + ".",
                  QMessageBox::Ok, parent);
  current_shower()(box);
}

void show_io_error(QWidget* parent, const rom::IoError& error) {
  // A failure that is not the operating system's has no number to show: its reason is shown.
  if (error.code == 0) {
    QString reason = text_of(error.reason());
    if (!reason.isEmpty())
      reason[0] = reason[0].toUpper();
    show_error(parent, reason);
    return;
  }
  show_error(parent, text_of(io_error_text(error.code, folder_of_exists(error.path))));
}

ScopedBoxShower::ScopedBoxShower(Shower shower)
    : previous_(std::exchange(current_shower(), std::move(shower))) {}

ScopedBoxShower::~ScopedBoxShower() {
  current_shower() = std::move(previous_);
}

}  // namespace ui
