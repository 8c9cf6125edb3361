/*
 * Checks what the file dialog asks for and remembers, and what the error boxes show, without
 * anyone at the screen. The scripted tests put a chooser in place of the real dialog through
 * ScopedFileChooser and then look at the requests it received. One test opens real Qt dialogs and
 * answers them from timers that fire inside the modal loop, so a timer must be set before
 * execute() blocks. The box tests take the message box through ScopedBoxShower and read its
 * properties. Replacements last as long as their scoped object, and what their lambdas refer to
 * must live as long. Widgets are created, so a QApplication has to exist first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "rom_files/safe_writer.h"
#include "tests/support/temp_dir.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"

namespace {

using ui::FileRequest;

// The pipe form alternates description and patterns. Each pair becomes one entry, entries are
// joined with two semicolons, and the single semicolon between patterns turns into a space:
// "*.png;*.xpm" gives "(*.png *.xpm)".
TEST(QtFilter, PipeFormBecomesQtForm) {
  struct Case {
    const char* pipe;
    const char* qt;
  };
  const Case cases[] = {
      {"Level file|*.lvl", "Level file (*.lvl)"},
      {"Level file|*.lvl|Any file|*", "Level file (*.lvl);;Any file (*)"},
      {"Pictures|*.png;*.xpm", "Pictures (*.png *.xpm)"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::qt_filter(c.pipe), c.qt) << c.pipe;
}

// Answers each request in turn from a list and keeps what was asked.
struct ScriptedChooser {
  // An empty optional stands for a cancel.
  std::vector<std::optional<QString>> answers;
  std::vector<FileRequest> asked;

  ui::FileChooser chooser() {
    // The lambda keeps a pointer to this object, so the script must stay in place until the scoped
    // chooser is gone.
    return [this](const FileRequest& request) {
      asked.push_back(request);
      // The request has just been added, so the first one takes answer 0. A request beyond the
      // list makes at() throw instead of passing unnoticed.
      return answers.at(asked.size() - 1);
    };
  }
};

TEST(FileDialog, RemembersTheNameLastChosenAndKeepsItOnCancel) {
  ScriptedChooser script{{QString("/levels/a.lvl"), std::nullopt, QString("/levels/b")}, {}};
  ui::ScopedFileChooser scoped(script.chooser());
  QWidget parent;
  ui::FileDialog dialog(&parent, FileRequest::Kind::kSave, "Level file|*.lvl");

  EXPECT_TRUE(dialog.execute());
  EXPECT_EQ(dialog.file_name(), "/levels/a.lvl");
  EXPECT_FALSE(dialog.execute());
  EXPECT_EQ(dialog.file_name(), "/levels/a.lvl") << "a cancel keeps the last name";
  EXPECT_TRUE(dialog.execute());
  EXPECT_EQ(dialog.file_name(), "/levels/b") << "no extension is added";

  ASSERT_EQ(script.asked.size(), 3u);
  EXPECT_EQ(script.asked[0].initial_name, "");
  EXPECT_EQ(script.asked[1].initial_name, "/levels/a.lvl");
  // The cancel in between did not clear the name, so the third request offers the same one as the
  // second.
  EXPECT_EQ(script.asked[2].initial_name, "/levels/a.lvl");
  for (const FileRequest& request : script.asked) {
    EXPECT_EQ(request.kind, FileRequest::Kind::kSave);
    EXPECT_EQ(request.filter, "Level file (*.lvl)");
    EXPECT_EQ(request.parent, &parent);
  }
}

TEST(FileDialog, TwoDialogsRememberSeparately) {
  // One script serves both dialogs, so the answers go out in call order: open, save, open.
  ScriptedChooser script{{QString("opened.lvl"), QString("saved.lvl"), QString("again.lvl")}, {}};
  ui::ScopedFileChooser scoped(script.chooser());
  ui::FileDialog open(nullptr, FileRequest::Kind::kOpen, "Level file|*.lvl");
  ui::FileDialog save(nullptr, FileRequest::Kind::kSave, "Level file|*.lvl");
  ASSERT_TRUE(open.execute());
  ASSERT_TRUE(save.execute());
  ASSERT_TRUE(open.execute());
  EXPECT_EQ(script.asked[1].initial_name, "") << "the save dialog never saw the open's name";
  EXPECT_EQ(script.asked[2].initial_name, "opened.lvl");
  EXPECT_EQ(script.asked[0].kind, FileRequest::Kind::kOpen);
  EXPECT_EQ(script.asked[1].kind, FileRequest::Kind::kSave);
}

TEST(FileDialog, ANameSetWithoutTheDialogIsOfferedNext) {
  ScriptedChooser script{{std::nullopt, QString("/levels/c.lvl")}, {}};
  ui::ScopedFileChooser scoped(script.chooser());
  ui::FileDialog dialog(nullptr, FileRequest::Kind::kOpen, "Level file|*.lvl");
  // Setting a name takes effect at once, without a request to the chooser. The first request then
  // offers it, and so does the second, because the first was cancelled.
  dialog.set_file_name("given.lvl");
  EXPECT_EQ(dialog.file_name(), "given.lvl");
  EXPECT_TRUE(script.asked.empty()) << "nothing is shown";
  EXPECT_FALSE(dialog.execute());
  EXPECT_EQ(dialog.file_name(), "given.lvl");
  EXPECT_TRUE(dialog.execute());
  EXPECT_EQ(dialog.file_name(), "/levels/c.lvl");
  ASSERT_EQ(script.asked.size(), 2u);
  EXPECT_EQ(script.asked[0].initial_name, "given.lvl");
  EXPECT_EQ(script.asked[1].initial_name, "given.lvl");
}

TEST(FileDialog, ScopedChoosersNestAndRestore) {
  // Made before either chooser is installed: the dialog must use the one in force when execute()
  // runs, not when it was built.
  ui::FileDialog dialog(nullptr, FileRequest::Kind::kOpen, "Level file|*.lvl");
  ui::ScopedFileChooser outer([](const FileRequest&) { return QString("outer"); });
  {
    ui::ScopedFileChooser inner([](const FileRequest&) { return std::nullopt; });
    EXPECT_FALSE(dialog.execute());
  }
  // The inner chooser went with its block, so the outer one answers again.
  ASSERT_TRUE(dialog.execute());
  EXPECT_EQ(dialog.file_name(), "outer");
}

// The real dialog, answered from inside its own modal loop.
struct DialogSeen {
  // The starting values of native, mode, filters and suffix are ones the test rejects, so a dialog
  // that was never inspected cannot pass for a correct one.
  bool native = true;
  QFileDialog::FileMode mode = QFileDialog::ExistingFile;
  QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
  bool asks_before_replacing = true;
  QStringList filters;
  QString suffix = "unset";
};

// Types `name` into the dialog and presses its Open or Save button once the dialog has taken
// the name in (its folder view fills in the background); ends the dialog after a few seconds
// should it still refuse, so that the test fails rather than hangs.
void type_and_accept(QFileDialog* dialog, const QString& name, int tries_left = 250) {
  // As a user does: the folder, then the name typed into the name field.
  QFileInfo file(name);
  // This runs again on every retry; by then the folder normally matches and is not set anew.
  if (dialog->directory() != file.dir())
    dialog->setDirectory(file.dir());
  // The name belongs to a child of Qt's own dialog; if it is not found, nothing is typed and the
  // tries run down.
  if (auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit"))
    typed->setText(file.fileName());
  // At 20 ms a try, 250 tries give the dialog about 5 seconds to take the name. After that it is
  // accepted anyway, so that the caller's checks show the failure.
  if (dialog->selectedFiles().value(0) == name || tries_left == 0) {
    // QFileDialog::accept is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    // Accepting may leave the dialog open. Rejecting it then makes execute() return false and ends
    // the wait. With the dialog as context, the timer lapses if the dialog is destroyed first.
    QTimer::singleShot(5000, dialog, [dialog] {
      if (dialog->isVisible())
        dialog->reject();
    });
    return;
  }
  QTimer::singleShot(20, dialog,
                     [dialog, name, tries_left] { type_and_accept(dialog, name, tries_left - 1); });
}

// Once the next file dialog runs its loop, notes how it is set up, then answers `name`.
void answer_next_dialog(const QString& name, DialogSeen& seen, int tries_left = 500) {
  // Called before the dialog exists, so it polls: 500 tries of 10 ms are about 5 seconds. The
  // lambda holds seen by reference, so the caller must keep it alive until the dialog has been
  // answered.
  QTimer::singleShot(10, [&seen, name, tries_left] {
    // The cast gives null both when no modal widget is up and when it is something other than a
    // file dialog; either way the search goes on.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (tries_left > 0)
        answer_next_dialog(name, seen, tries_left - 1);
      return;
    }
    // Qt's options are worded as "don't", so this one and the overwrite one are negated.
    seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    seen.mode = dialog->fileMode();
    seen.accept = dialog->acceptMode();
    seen.asks_before_replacing = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.filters = dialog->nameFilters();
    seen.suffix = dialog->defaultSuffix();
    type_and_accept(dialog, name);
  });
}

TEST(FileDialog, RealDialogsTakeAnyNameAndNeverAskBeforeReplacing) {
  test_support::TempDir dir;
  std::string existing = dir.write("old.lvl", {1, 2, 3});
  struct Case {
    FileRequest::Kind kind;
    QString name;
    QFileDialog::AcceptMode accept;
  };
  // The names are ones a stricter dialog would stop at or change: a missing file to open, an
  // existing file to save over, and a name without an extension.
  const Case cases[] = {
      {FileRequest::Kind::kOpen, QString::fromStdString(dir.file("missing.lvl")),
       QFileDialog::AcceptOpen},
      {FileRequest::Kind::kSave, QString::fromStdString(existing), QFileDialog::AcceptSave},
      {FileRequest::Kind::kSave, QString::fromStdString(dir.file("plain")),
       QFileDialog::AcceptSave},
  };
  for (const Case& c : cases) {
    ui::FileDialog dialog(nullptr, c.kind, "Level file|*.lvl");
    DialogSeen seen;
    // Must come before execute(), which does not return until the dialog has been answered.
    answer_next_dialog(c.name, seen);
    ASSERT_TRUE(dialog.execute()) << c.name.toStdString();
    EXPECT_EQ(dialog.file_name(), c.name) << "used as chosen, no extension added";
    EXPECT_FALSE(seen.native);
    EXPECT_EQ(seen.mode, QFileDialog::AnyFile) << "open does not insist that the file exists";
    EXPECT_EQ(seen.accept, c.accept);
    if (c.kind == FileRequest::Kind::kSave) {
      EXPECT_FALSE(seen.asks_before_replacing);
    }
    EXPECT_EQ(seen.filters, QStringList{"Level file (*.lvl)"});
    EXPECT_EQ(seen.suffix, "");
  }
}

TEST(ErrorBox, TitleIsTheProgramFileNameCapitalised) {
  struct Case {
    const char* path;
    const char* title;
  };
  // The folders and the extension go, the first letter is made large and the rest small: "mIxEd"
  // becomes "Mixed". An empty path gives an empty title.
  const Case cases[] = {
      {"TILEWRIGHT", "Tilewright"},
      {"/work/build/bin/TILEWRIGHT", "Tilewright"},
      {"C:/games/TILEWRIGHT.EXE", "Tilewright"},
      {"./herowright.bin", "Herowright"},
      {"mIxEd", "Mixed"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::title_from_program_path(c.path), c.title) << c.path;
}

TEST(ErrorBox, ShowsStopSignOkAndTheTextWithAFullStop) {
  struct Shown {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
  } shown;
  // The box is only read during the call, so its values are copied into shown for the checks that
  // follow.
  ui::ScopedBoxShower scoped([&](QMessageBox& box) {
    shown = {box.windowTitle(), box.text(), box.icon(), box.standardButtons(), box.parentWidget()};
  });
  QWidget window;
  ui::show_error(&window, "Disk full");
  EXPECT_EQ(shown.text, "Disk full.");
  EXPECT_EQ(shown.title, ui::title_from_program_path(QCoreApplication::applicationFilePath()));
  // Without this, two empty titles would satisfy the comparison above.
  EXPECT_FALSE(shown.title.isEmpty());
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
  EXPECT_EQ(shown.buttons, QMessageBox::Ok);
  EXPECT_EQ(shown.parent, &window);
}

// The box of a failed write, as every window shows it: the reason, its full stop, the writer's
// note when there is one, and the file first where a command writes several.
TEST(ErrorBox, AFailedWriteShowsItsReasonItsNoteAndTheFileWhenNamed) {
  // Builds a write error whose path and action are the same in all cases; only the code, the
  // detail and the note vary.
  auto failed = [](int code, std::string detail, std::string note) {
    files::WriteError error;
    error.path = "out/a.lvl";
    error.action = "write";
    error.code = code;
    error.detail = std::move(detail);
    error.note = std::move(note);
    return error;
  };
  struct Case {
    const char* name;
    files::WriteError error;
    QString file;  // given to show_write_error
    QString text;
  };
  // A code with no detail is put into words, as ENOSPC becomes "Disk full". With code 0 the detail
  // serves as the reason, with a capital and a full stop added. A note follows after two spaces,
  // and the spaces at its own end are cut off.
  const Case cases[] = {
      {"no note", failed(ENOSPC, "", ""), "", "Disk full."},
      {"a note of a kept file", failed(EIO, "", "The old out/a.lvl is kept as out/.k1.  "), "",
       "I/O error 5.  The old out/a.lvl is kept as out/.k1."},
      {"a reason in words, no error number", failed(0, "it took no byte for 2 seconds", ""), "",
       "It took no byte for 2 seconds."},
      {"one of several files", failed(EIO, "", "The new out/b.lvl is left.  "), "new 10A.bin",
       "new 10A.bin: I/O error 5.  The new out/b.lvl is left."},
  };
  // Kept across the cases. Their texts all differ, so a case that showed no box would leave the
  // previous text here and fail.
  QString shown;
  ui::ScopedBoxShower scoped([&](QMessageBox& box) { shown = box.text(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::show_write_error(nullptr, c.error, c.file);
    EXPECT_EQ(shown, c.text);
    // write_error_message is given no file name, so its text can equal the box's only where no
    // name is put in front.
    if (c.file.isEmpty()) {
      EXPECT_EQ(ui::write_error_message(c.error), c.text);
    }
  }
}

}  // namespace
