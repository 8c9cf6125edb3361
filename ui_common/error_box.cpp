/*
 * Builds the suite's modal message boxes and words the failed file steps they report. Each box is
 * set up on the stack and handed to one shared shower, which runs it with exec() unless a
 * ScopedBoxShower has swapped in another. The questions then read the clicked button from the box
 * itself, so they work the same under either shower. File errors first become plain text, which is
 * then shown together with advice about the file.
 */
#include "ui_common/error_box.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <utility>

#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"
#include "ui_common/io_error_text.h"
#include "ui_common/text.h"

namespace ui {

namespace {

// Returned by reference so that ScopedBoxShower can replace the stored function in place.
ScopedBoxShower::Shower& current_shower() {
  static ScopedBoxShower::Shower shower = [](QMessageBox& box) { box.exec(); };
  return shower;
}

QString program_title() {
  return title_from_program_path(QCoreApplication::applicationFilePath());
}

// `text` as it stands, its full stops included.
void show_error_text(QWidget* parent, const QString& text, const QString& informative = {}) {
  QMessageBox box(QMessageBox::Critical, program_title(), text, QMessageBox::Ok, parent);
  if (!informative.isEmpty())
    box.setInformativeText(informative);
  current_shower()(box);
}

// The advice about a failed step of `error`'s file, named as the user gave it or by its own name.
QString advice(const rom::IoError& error, FileUse use, const QString& name) {
  // With no name given, an error path of "/home/a/x.lvl" is shown as "x.lvl".
  const QString shown = name.isEmpty() ? QFileInfo(text_of(error.path)).fileName() : name;
  return text_of(io_error_advice(error, use, shown.toStdString()));
}

}  // namespace

QString title_from_program_path(const QString& path) {
  // Only the last extension is cut: "My.Tool.exe" becomes "My.tool". An empty path gives an empty
  // name, which has no first letter to raise.
  QString name = QFileInfo(path).completeBaseName().toLower();
  if (!name.isEmpty())
    name[0] = name[0].toUpper();
  return name;
}

void show_error(QWidget* parent, const QString& text, const QString& informative) {
  show_error_text(parent, text + ".", informative);
}

QString io_error_message(const rom::IoError& error) {
  // A failure that is not the operating system's has no number to show: its reason is shown;
  // so is a wait for another run's lock given up, whose reason names the folder.
  const bool wait_given_up =
      (error.code == ETIMEDOUT || error.code == ECANCELED) && !error.detail.empty();
  // The two wait codes with an empty detail fall through to the text chosen by error number.
  if (error.code == 0 || wait_given_up) {
    QString reason = text_of(error.reason());
    if (!reason.isEmpty())
      reason[0] = reason[0].toUpper();
    return reason;
  }
  return text_of(io_error_text(error.code, folder_of_exists(error.path)));
}

void show_io_error(QWidget* parent, const rom::IoError& error, const QString& name) {
  show_error(parent, io_error_message(error), advice(error, FileUse::kRead, name));
}

QString write_error_message(const files::WriteError& error) {
  QString text = io_error_message(error) + ".";
  // The note's sentences end in a full stop and two spaces each.
  QString note = text_of(error.note).trimmed();
  if (!note.isEmpty())
    text += "  " + note;
  return text;
}

void show_write_error(QWidget* parent, const files::WriteError& error, const QString& name) {
  // show_error would add a second full stop here, as write_error_message already ends in one. An
  // empty `name` stays empty through QFileInfo, so the advice falls back to the file name in the
  // error's path.
  show_error_text(parent, (name.isEmpty() ? QString() : name + ": ") + write_error_message(error),
                  advice(error, FileUse::kWrite, QFileInfo(name).fileName()));
}

CloseAnswer ask_before_closing(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, program_title(), question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  current_shower()(box);
  // When the shower returns without a click, clickedButton() is null and maps to no standard
  // button, so the answer is Cancel and nothing is discarded.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Save:
      return CloseAnswer::kSave;
    case QMessageBox::Discard:
      return CloseAnswer::kDiscard;
    default:
      return CloseAnswer::kCancel;
  }
}

bool show_error_offering(QWidget* parent, const QString& text, const QString& informative,
                         const QString& action) {
  QMessageBox box(QMessageBox::Critical, program_title(), text + ".", QMessageBox::Ok, parent);
  box.setInformativeText(informative);
  QPushButton* offered = box.addButton(action, QMessageBox::AcceptRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  current_shower()(box);
  // An added button with its own caption has no standard code, so it is recognised by its pointer,
  // valid while `box` lives.
  return box.clickedButton() == offered;
}

bool ask_to_go_on(QWidget* parent, const QString& question, const QString& informative,
                  const QString& go_on) {
  QMessageBox box(QMessageBox::Question, program_title(), question, QMessageBox::NoButton, parent);
  box.setInformativeText(informative);
  QPushButton* yes = box.addButton(go_on, QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  current_shower()(box);
  return box.clickedButton() == yes;
}

void close_keeping_work(QCloseEvent* event, QWidget* window, bool changed, const QString& question,
                        const std::function<bool()>& save) {
  // Stays false on Cancel and on a failed save, which keeps the window open with its changes.
  bool close = !changed;
  if (changed) {
    switch (ask_before_closing(window, question)) {
      case CloseAnswer::kSave:
        close = save();
        break;
      case CloseAnswer::kDiscard:
        close = true;
        break;
      case CloseAnswer::kCancel:
        break;
    }
  }
  // Set on every path, because Qt delivers a close event already accepted: left alone, Cancel
  // would still close the window.
  event->setAccepted(close);
}

// An empty `shower` would throw std::bad_function_call at the next box.
ScopedBoxShower::ScopedBoxShower(Shower shower)
    : previous_(std::exchange(current_shower(), std::move(shower))) {}

// Nested scopes must end in reverse order of creation, since each puts back the shower it found.
ScopedBoxShower::~ScopedBoxShower() {
  current_shower() = std::move(previous_);
}

}  // namespace ui
