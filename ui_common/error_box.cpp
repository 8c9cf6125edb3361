#include "ui_common/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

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

ScopedBoxShower::ScopedBoxShower(Shower shower)
    : previous_(std::exchange(current_shower(), std::move(shower))) {}

ScopedBoxShower::~ScopedBoxShower() {
  current_shower() = std::move(previous_);
}

}  // namespace ui
