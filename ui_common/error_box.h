// The one way the windows tell the user that a command failed.
#pragma once

#include <QString>
#include <functional>

class QCloseEvent;
class QMessageBox;
class QWidget;

namespace rom {
struct IoError;
}  // namespace rom
namespace files {
struct WriteError;
}  // namespace files

namespace ui {

// "TILEWRIGHT" or "/usr/bin/tilewright.bin" -> "Tilewright": the file name without its
// extension, first letter upper case, the rest lower.
QString title_from_program_path(const QString& path);

// Shows a modal box titled after the running program, with a stop sign, an OK button and
// `text` followed by a full stop; under it, when given, `informative`: which file and what to do.
// Returns once the box is closed.
void show_error(QWidget* parent, const QString& text, const QString& informative = {});

// What a failed file step says to the user (io_error_text), without its full stop.
QString io_error_message(const rom::IoError& error);
// Shows it in that box, with io_error_advice for the file `name` as its informative text.
void show_io_error(QWidget* parent, const rom::IoError& error, const QString& name);
// A failed write as the box says it: io_error_message, its full stop, then the writer's note
// when it has one (where an old file is kept, which new file is left): "I/O error 5.  The old
// a.lvl is kept as ...".
QString write_error_message(const files::WriteError& error);
// Shows it in that box, after "name: " when a name is given (a command that writes several
// files says which one failed), with io_error_advice for the file as its informative text.
void show_write_error(QWidget* parent, const files::WriteError& error, const QString& name = {});

// show_error with a second button beside OK that does `action` (its caption) instead; true when
// the user pressed it.
bool show_error_offering(QWidget* parent, const QString& text, const QString& informative,
                         const QString& action);

// What the user answers to the question before a window with unsaved changes closes.
enum class CloseAnswer { kSave, kDiscard, kCancel };
// Asks `question` in a modal box titled after the running program, with a question mark and
// the buttons Save (the default), Discard and Cancel (also Escape and the box's close button).
CloseAnswer ask_before_closing(QWidget* parent, const QString& question);
// Asks `question` in a modal box titled after the running program, with a question mark,
// `informative` under it and the buttons `go_on` and Cancel (the default, also Escape and the
// box's close button). True for `go_on`.
bool ask_to_go_on(QWidget* parent, const QString& question, const QString& informative,
                  const QString& go_on);
// A window's close with nothing lost: accepts `event` at once when nothing has `changed`;
// otherwise asks `question` and accepts it for Discard, or for Save when `save` succeeds.
void close_keeping_work(QCloseEvent* event, QWidget* window, bool changed, const QString& question,
                        const std::function<bool()>& save);

// Replaces the showing of the finished box (an error or a question) for its lifetime: a test
// reads what the box holds, and may click one of its buttons, instead of waiting for a click.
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
