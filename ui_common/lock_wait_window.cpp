/*
 * Shows a busy window with Cancel while the file layer waits for a lock. The hook calls waiting()
 * again and again: the first call makes the window, and each call handles events and returns false
 * once Cancel was pressed. A call with wait.ended closes it.
 */
#include "ui_common/lock_wait_window.h"

#include <QApplication>
#include <QProgressDialog>

#include "ui_common/error_box.h"
#include "ui_common/text.h"

namespace ui {

QString lock_wait_text(const files::LockWait& wait) {
  QString text = text_of(files::waiting_text(wait)) + ".";
  text[0] = text[0].toUpper();
  return text;
}

LockWaitWindow::LockWaitWindow()
    : hook_([this](const files::LockWait& wait) { return waiting(wait); }) {}

// Defined here because deleting the QProgressDialog needs its complete type.
LockWaitWindow::~LockWaitWindow() = default;

bool LockWaitWindow::waiting(const files::LockWait& wait) {
  if (wait.ended) {
    window_.reset();
    return true;
  }
  if (!window_) {
    window_ = std::make_unique<QProgressDialog>(QApplication::activeWindow());
    window_->setWindowTitle(title_from_program_path(QCoreApplication::applicationFilePath()));
    window_->setRange(0, 0);  // no end known: a busy bar
    window_->setMinimumDuration(0);
    // Nothing else of the program may be used while its Save waits.
    window_->setWindowModality(Qt::ApplicationModal);
    window_->setLabelText(lock_wait_text(wait));
    window_->show();
  }
  // Lets the window paint and take a Cancel click during the wait.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return !window_->wasCanceled();
}

}  // namespace ui
