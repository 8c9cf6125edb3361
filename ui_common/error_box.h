// The one way the windows tell the user that a command failed.
#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace rom {
struct IoError;
}

namespace ui {

// "TILEWRIGHT" or "/usr/bin/tilewright.bin" -> "Tilewright": the file name without its
// extension, first letter upper case, the rest lower.
QString title_from_program_path(const QString& path);

// Shows a modal box titled after the running program, with a stop sign, an OK button and
// `text` followed by a full stop. Returns once the box is closed.
void show_error(QWidget* parent, const QString& text);

// Shows what a failed file step says to the user (io_error_text) in that box.
void show_io_error(QWidget* parent, const rom::IoError& error);

// Replaces the showing of the finished box for its lifetime: a test reads what the box holds
// instead of waiting for a click.
class ScopedBoxShower {
 public:
  using Shower = std::function<void(QMessageBox&)>;
  explicit ScopedBoxShower(Shower shower);
  ~ScopedBoxShower();
  ScopedBoxShower(const ScopedBoxShower&) = delete;
  ScopedBoxShower& operator=(const ScopedBoxShower&) = delete;

 private:
  Shower previous_;
};

}  // namespace ui
