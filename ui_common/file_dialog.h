// File open and save dialogs that remember the name last chosen in them.
//
// Each dialog asks through one process-wide chooser. By default that is Qt's own (non-native)
// file dialog, so it behaves alike everywhere; a test replaces it with ScopedFileChooser to give
// a name or a cancel without any window.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace ui {

struct FileRequest {
  enum class Kind { kOpen, kSave };
  Kind kind;
  QWidget* parent;
  QString filter;        // in Qt's form: "Level file (*.lvl)"
  QString initial_name;  // the name last chosen, or empty
  QString title;         // what the dialog asks for; empty for the toolkit's own caption
  // The folder the dialog opens in, or empty for that of initial_name. The name box then offers
  // initial_name's own name, without its folder.
  QString folder = {};
};

// Gives the chosen name, or nothing when the user cancels.
using FileChooser = std::function<std::optional<QString>(const FileRequest&)>;

// Installs a chooser for its lifetime and puts the previous one back afterwards.
class ScopedFileChooser {
 public:
  explicit ScopedFileChooser(FileChooser chooser);
  ~ScopedFileChooser();
  ScopedFileChooser(const ScopedFileChooser&) = delete;
  ScopedFileChooser& operator=(const ScopedFileChooser&) = delete;

 private:
  FileChooser previous_;
};

// Turns a filter written as "Name|pattern|Name|pattern" into Qt's "Name (pattern);;...".
QString qt_filter(const QString& pipe_filter);

// A dialog with a filter and no default extension. Open does not insist that the file exists;
// Save does not ask before replacing one. A name typed without an extension stays without one.
class FileDialog {
 public:
  FileDialog(QWidget* parent, FileRequest::Kind kind, const QString& pipe_filter);

  // Shows the dialog; true when a name was chosen, which file_name() then gives.
  bool execute();
  const QString& file_name() const { return file_name_; }
  // Takes `name` as if it had just been chosen, without showing anything: file_name() gives it
  // and the next execute() starts from it. For a name that arrives otherwise, such as on the
  // command line.
  void set_file_name(const QString& name) { file_name_ = name; }
  // The dialog's caption, where one dialog of several in a row must say what it asks for.
  void set_title(const QString& title) { title_ = title; }
  // The folder the next execute() opens in, whatever the name last chosen; empty for that name's
  // own folder. For a dialog that follows a file that came in otherwise.
  void set_folder(const QString& folder) { folder_ = folder; }
  const QString& folder() const { return folder_; }

 private:
  QWidget* parent_;
  FileRequest::Kind kind_;
  QString filter_;
  QString file_name_;
  QString title_;
  QString folder_;
};

}  // namespace ui
