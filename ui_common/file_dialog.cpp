/*
 * Asks the user for a file name through a replaceable chooser and keeps the answer.
 * FileDialog::execute() packs its fields into a FileRequest, hands it to the function
 * current_chooser() holds, and stores the name that comes back. ScopedFileChooser swaps that
 * process-wide function, so nested ones must end in reverse order of creation, or the wrong
 * chooser stays installed.
 */
#include "ui_common/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <utility>

namespace ui {

namespace {

std::optional<QString> ask_with_qt_dialog(const FileRequest& request) {
  bool open = request.kind == FileRequest::Kind::kOpen;
  QFileDialog dialog(request.parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!open)
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(request.filter);
  if (!request.title.isEmpty())
    dialog.setWindowTitle(request.title);
  if (!request.folder.isEmpty()) {
    // An absolute name given to selectFile would move the dialog to that name's folder, so only
    // the bare file name follows.
    dialog.setDirectory(request.folder);
    if (!request.initial_name.isEmpty())
      dialog.selectFile(QFileInfo(request.initial_name).fileName());
  } else if (!request.initial_name.isEmpty()) {
    dialog.selectFile(request.initial_name);
  }
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen.front();
}

FileChooser& current_chooser() {
  static FileChooser chooser = ask_with_qt_dialog;
  return chooser;
}

}  // namespace

ScopedFileChooser::ScopedFileChooser(FileChooser chooser)
    : previous_(std::exchange(current_chooser(), std::move(chooser))) {}

ScopedFileChooser::~ScopedFileChooser() {
  current_chooser() = std::move(previous_);
}

QString qt_filter(const QString& pipe_filter) {
  QStringList parts = pipe_filter.split('|');
  QStringList filters;
  // A name with no pattern after it is dropped: "A|*.a|B" has 3 parts, so only i = 0 runs and
  // gives "A (*.a)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters.join(";;");
}

FileDialog::FileDialog(QWidget* parent, FileRequest::Kind kind, const QString& pipe_filter)
    : parent_(parent), kind_(kind), filter_(qt_filter(pipe_filter)) {}

bool FileDialog::execute() {
  std::optional<QString> chosen =
      current_chooser()(FileRequest{kind_, parent_, filter_, file_name_, title_, folder_});
  // A cancel keeps the earlier name for the next call.
  if (!chosen)
    return false;
  file_name_ = *chosen;
  return true;
}

}  // namespace ui
