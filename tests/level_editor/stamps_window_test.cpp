// What the window adds beside its fixed layout, on the offscreen platform:
// stamps taken, turned, placed and carried through the clipboard; the question before closing
// with unsaved changes; the level information window; a start file's message; the writer's
// note in a failed Save's message; and the zoom.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "level_editor/LevelInfo.h"
#include "level_editor/command_line.h"
#include "level_editor/core/edit_history.h"
#include "level_editor/core/stamp.h"
#include "level_editor/core/tiles.h"
#include "level_info/level_info.h"
#include "rom_common/lint.h"
#include "rom_files/safe_writer.h"
#include "tests/level_editor/window_user.h"
#include "tests/support/failing_platform.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/ui_common/mouse.h"

namespace {

using test_support::centre_in;
using tilewright::kFirstPaletteImage;
using tilewright::TForm1;
using tilewright_test::busy_level;

// Each test gets its own window, already shown and active, and drives it with simulated mouse and
// key events. Tests that never call show_level work on the window's starting level, which has
// all-zero cells and no undo steps.
class Stamps : public ::testing::Test {
 protected:
  // Key events reach the form only once it is the active window, so a window that never activates
  // stops the test here instead of failing later in a confusing way.
  void SetUp() override {
    form_ = std::make_unique<TForm1>();
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  void TearDown() override {
    // Without a question: the window's changes are the test's.
    form_->hide();
  }

  // Grid images are numbered row by row, 32 to a row, so cell(6, 9) is image 9 * 32 + 6 = 294. The
  // palette images follow straight after the last grid cell.
  ui::Image* cell(int column, int row) { return form_->image(row * level::kColumns + column); }
  ui::Image* tile(int code) { return form_->image(kFirstPaletteImage + code); }
  // Events go to the native window rather than to a child widget, so Qt itself finds the widget
  // under the point, as it does for a real mouse. Positions are therefore in the form's
  // coordinates.
  QWindow* window() { return form_->windowHandle(); }
  QPoint at(QWidget* w) { return centre_in(form_.get(), w); }

  // A path of one widget is a plain click: press and release at the same point with no move
  // between. The path must not be empty. The modifiers go with the press and the release only, as
  // QTest::mouseMove takes none.
  void right_drag(const std::vector<QWidget*>& path, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(window(), Qt::RightButton, keys, at(path.front()));
    for (std::size_t i = 1; i < path.size(); ++i)
      QTest::mouseMove(window(), at(path[i]));
    QTest::mouseRelease(window(), Qt::RightButton, keys, at(path.back()));
  }
  void key(int k, Qt::KeyboardModifiers keys = {}) {
    QTest::keyClick(form_.get(), static_cast<Qt::Key>(k), keys);
  }
  // A hidden widget counts as absent, so a test can expect nullptr whether the window hides its
  // overlay or deletes it.
  QWidget* child(const char* name) {
    auto* w = form_->findChild<QWidget*>(name);
    return w && w->isVisible() ? w : nullptr;
  }
  // The grid's top left corner is at (8, 24) in the form and a cell is 16 pixels square.
  // cells_rect(3, 9, 4, 4) is at (56, 168) and measures 64 x 64.
  static QRect cells_rect(int left, int top, int columns, int rows) {
    return {8 + 16 * left, 24 + 16 * top, 16 * columns, 16 * rows};
  }
  // Every grid image shows the palette picture of its code.
  void expect_pictures_follow_codes(const std::string& what) {
    // A cell without a picture gives -1 and a picture from outside the palette gives -2. Neither
    // is a tile code, so both fail the comparison below.
    std::vector<int> pictures = tilewright_test::cell_pictures(*form_);
    for (std::size_t k = 0; k < level::kCellCount; ++k)
      ASSERT_EQ(pictures[k], form_->MazeCells[k]) << what << ": cell " << k;
  }

  // The order matters: user_ is complete before SetUp makes the window, so its dialogs and boxes
  // have an answerer from the start. Destruction runs in reverse, with the window gone before the
  // directory.
  test_support::TempDir dir_;
  std::unique_ptr<TForm1> form_;
  tilewright_test::ScriptedUser user_;
};

// The drag runs from (6, 9) down and to the left to (3, 12), so neither end is the rectangle's top
// left corner. That shows the corners are put in order before the outline is drawn and the stamp
// taken.
TEST_F(Stamps, CtrlShiftRightDragTakesTheRectangleAsTheStampShowingItsOutline) {
  form_->show_level(busy_level());
  const level::Cells before = form_->MazeCells;
  QTest::mousePress(window(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
                    at(cell(6, 9)));
  QTest::mouseMove(window(), at(cell(3, 12)));
  QWidget* outline = child("Outline");
  ASSERT_NE(outline, nullptr) << "the rectangle's outline during the drag";
  // Both end cells belong to the rectangle: columns 3 to 6 and rows 9 to 12 make 4 x 4 cells.
  EXPECT_EQ(outline->geometry(), cells_rect(3, 9, 4, 4));
  QTest::mouseRelease(window(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
                      at(cell(3, 12)));
  EXPECT_EQ(child("Outline"), nullptr);
  ASSERT_TRUE(form_->stamp().has_value());
  EXPECT_EQ(*form_->stamp(), level::capture_stamp(busy_level(), {6, 9}, {3, 12}));
  EXPECT_EQ(form_->MazeCells, before) << "taking a stamp changes no cell";
  EXPECT_EQ(form_->history().undo_count(), 1u) << "and makes no step (the Load's is the one)";
}

TEST_F(Stamps, ARightClickOrDragPlacesTheStampAsOneStepShowingWhereItGoes) {
  form_->show_level(busy_level());
  const level::Stamp stamp = level::capture_stamp(busy_level(), {0, 0}, {2, 1});  // 3 x 2
  form_->set_stamp(stamp);

  // The preview follows the pointer, clipped to the grid, and leaves with it.
  QTest::mouseMove(window(), at(cell(10, 10)));
  ASSERT_NE(child("StampPreview"), nullptr);
  // The pointer holds the stamp near its middle, not at its corner. For 3 x 2 cells the offset is
  // one column and one row, so the pointer at (10, 10) puts the top left cell at (9, 9).
  EXPECT_EQ(child("StampPreview")->geometry(), cells_rect(9, 9, 3, 2));
  QTest::mouseMove(window(), at(cell(31, 0)));
  ASSERT_NE(child("StampPreview"), nullptr);
  // Unclipped, the stamp would cover columns 30 to 32 and rows -1 to 0. Only columns 30 and 31 of
  // row 0 lie on the grid, which leaves 2 x 1 cells.
  EXPECT_EQ(child("StampPreview")->geometry(), cells_rect(30, 0, 2, 1));
  QTest::mouseMove(window(), at(form_->findChild<QWidget*>("Shape1")));
  EXPECT_EQ(child("StampPreview"), nullptr) << "off the grid";

  struct Case {
    const char* what;
    std::vector<level::GridPoint> path;
  };
  // At the corner (31, 30) the stamp starts at (30, 29): both its rows fit, but its third column
  // would be column 32 and is dropped. The drag has a bend, so it moves along both axes within one
  // stroke.
  const Case cases[] = {
      {"a click", {{10, 10}}},
      {"a click over the corner, clipped", {{31, 30}}},
      {"a drag", {{4, 20}, {8, 20}, {8, 24}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected result comes from a separate history that starts at the same level and is given
    // the same stroke directly. The test thus checks how the window turns mouse events into
    // strokes, not the stamping rules themselves.
    level::EditHistory expected(form_->history().level());
    expected.begin_stroke(stamp);
    for (level::GridPoint p : c.path)
      expected.stroke_to(p);
    expected.end_stroke();
    const level::Cells before = form_->MazeCells;
    std::size_t steps = form_->history().undo_count();
    std::vector<QWidget*> path;
    for (level::GridPoint p : c.path)
      path.push_back(cell(p.column, p.row));
    right_drag(path);
    EXPECT_EQ(form_->MazeCells, expected.level().cells);
    EXPECT_EQ(form_->history().undo_count(), steps + 1);
    expect_pictures_follow_codes(c.what);
    // The undo also puts the level back for the next case, so each path is tried on the same
    // cells.
    form_->undo();
    EXPECT_EQ(form_->MazeCells, before) << "undone as one step";
  }
  EXPECT_EQ(form_->stamp(), stamp) << "placing keeps the stamp";
}

TEST_F(Stamps, KeysTurnTheStampAndEscapeOrAPaletteTileMakeTheBrushASingleTileAgain) {
  level::Level l = busy_level();
  // Columns 3 to 7 and rows 3 to 5 make a stamp of 5 x 3 cells. As it is not square, a quarter
  // turn must swap its width and height as well as move its codes.
  const level::Stamp stamp = level::capture_stamp(l, {3, 3}, {7, 5});
  struct Case {
    int key;
    Qt::KeyboardModifiers keys;
    level::Turn turn;
  };
  const Case cases[] = {
      {Qt::Key_X, {}, level::Turn::kMirrorLeftRight},
      {Qt::Key_Y, {}, level::Turn::kMirrorTopBottom},
      {Qt::Key_Z, {}, level::Turn::kClockwise},
      {Qt::Key_Z, Qt::ShiftModifier, level::Turn::kAnticlockwise},
  };
  for (const Case& c : cases) {
    // The stamp is set afresh for each key, otherwise the turns would add up and the comparison
    // with a single turn would fail.
    form_->set_stamp(stamp);
    key(c.key, c.keys);
    ASSERT_TRUE(form_->stamp().has_value());
    EXPECT_EQ(*form_->stamp(), level::turned(stamp, c.turn)) << static_cast<int>(c.turn);
  }
  EXPECT_TRUE(form_->history().undo_count() == 0) << "turning changes no cell";

  // A single door tile turns too.
  right_drag({tile(13)});
  EXPECT_FALSE(form_->stamp().has_value()) << "a right-click on a tile ends the stamp";
  // A quarter turn changes door tile 13 into 14. The left-right mirror that follows leaves 14 as
  // it is, so a turn acts on a single-tile brush only where the tile has a turned form.
  key(Qt::Key_Z);
  EXPECT_EQ(form_->brush(), 14);
  key(Qt::Key_X);
  EXPECT_EQ(form_->brush(), 14);

  // Setting a stamp does not forget the single tile underneath. Escape drops the stamp and brings
  // back tile 14, the result of the turn above.
  form_->set_stamp(stamp);
  key(Qt::Key_Escape);
  EXPECT_FALSE(form_->stamp().has_value());
  EXPECT_EQ(form_->brush(), 14) << "the single tile it was before";

  // Escape during a stamp drag cancels the drag only.
  form_->set_stamp(stamp);
  // Escape comes while the button is still down, so the release that follows must neither place
  // anything nor record a step. The stamp itself survives; a second Escape without a drag would be
  // the one that drops it.
  QTest::mousePress(window(), Qt::RightButton, {}, at(cell(12, 12)));
  QTest::mouseMove(window(), at(cell(14, 12)));
  key(Qt::Key_Escape);
  QTest::mouseRelease(window(), Qt::RightButton, {}, at(cell(14, 12)));
  EXPECT_EQ(form_->MazeCells, level::Cells{});
  EXPECT_EQ(form_->history().undo_count(), 0u);
  EXPECT_TRUE(form_->stamp().has_value());
}

TEST_F(Stamps, TheClipboardCarriesTheStampAsTextAndRefusesOtherText) {
  form_->show_level(busy_level());
  QClipboard* clipboard = QGuiApplication::clipboard();
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text().toStdString(),
            level::stamp_text(level::whole_level_stamp(busy_level())))
      << "with a single tile as the brush, the whole level";

  // Columns 1 to 4 and rows 1 to 2 give 4 x 2 cells. From here on a stamp is the brush, so Ctrl+C
  // copies that stamp and no longer the whole level.
  const level::Stamp stamp = level::capture_stamp(busy_level(), {1, 1}, {4, 2});
  form_->set_stamp(stamp);
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text().toStdString(), level::stamp_text(stamp));

  // Another editor's stamp comes in; text of another kind is refused and the brush stays.
  clipboard->setText("DUNMARROW STAMP 2x1\n13 60\n");
  key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(form_->stamp().has_value());
  // The header gives columns before rows, and the codes follow in row order: 2x1 with 13 and 60 is
  // one row of two cells.
  EXPECT_EQ(*form_->stamp(), (level::Stamp{2, 1, {13, 60}}));
  EXPECT_TRUE(user_.errors.empty());
  clipboard->setText("Hello forum");
  key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(user_.errors.size(), 1u);
  EXPECT_EQ(user_.errors[0].toStdString(),
            "The clipboard holds no stamp: the first line is not \"DUNMARROW STAMP "
            "COLUMNSxROWS\".");
  EXPECT_EQ(*form_->stamp(), (level::Stamp{2, 1, {13, 60}}));
}

// The close question, answered by clicking one of its buttons.
class CloseQuestion : public Stamps {
 protected:
  // Closes the window, answering the question (if one comes) with `button`; gives whether it
  // closed.
  bool close_answering(QMessageBox::StandardButton button) {
    // For the length of this call these boxes are handled here and not by user_, whose handler
    // expects critical boxes only and would fail on a question. Error boxes are still added to
    // user_.errors, so the tests find both kinds of failure message in one list.
    ui::ScopedBoxShower boxes([&](QMessageBox& box) {
      if (box.icon() != QMessageBox::Question) {
        user_.errors.push_back(box.text());
        return;
      }
      questions_.push_back(box.text());
      EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Save));
      // A failed ASSERT leaves only this handler, not the test. It guards the click below against
      // a button the box does not have.
      ASSERT_NE(box.button(button), nullptr);
      box.button(button)->click();
    });
    bool closed = form_->close();
    EXPECT_EQ(closed, !form_->isVisible());
    // A closed window is hidden, not destroyed, so its level and history survive. It is shown
    // again, and waited for, so that the test can go on sending it events.
    if (closed) {
      form_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    return closed;
  }
  // This list grows over the whole test, so the sizes checked are running totals; an unchanged
  // total after a close means that no question came.
  std::vector<QString> questions_;
};

TEST_F(CloseQuestion, AChangedLevelAsksAndAnUnchangedOneClosesAtOnce) {
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "as started";
  EXPECT_TRUE(questions_.empty());

  QTest::mouseClick(window(), Qt::MiddleButton, {}, at(cell(4, 4)));  // a pick: no change
  form_->check_box(12)->click();  // a header bit is a change too
  EXPECT_FALSE(close_answering(QMessageBox::Cancel));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Save changes to the level before closing?");
  EXPECT_TRUE(form_->check_box(12)->isChecked()) << "Cancel keeps the window as it was";

  // Undoing the only change makes the level count as unchanged again, so the question depends on
  // where the history stands and not on whether an edit was ever made.
  form_->undo();
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "undone back to the start";
  EXPECT_EQ(questions_.size(), 1u);

  // Redo brings the change back, and Discard closes without saving it. The level still counts as
  // changed after that, until the Load below sets a new starting point.
  form_->redo();
  EXPECT_TRUE(close_answering(QMessageBox::Discard));
  EXPECT_EQ(questions_.size(), 2u);

  // A Load is what the user's file holds; a stamp placed after it is a change.
  std::string loaded = dir_.write("loaded.lvl", test_support::pattern(level::kFileSize, 3));
  user_.answers = {QString::fromStdString(loaded)};
  form_->BitBtn1Click(nullptr);
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "right after a Load";
  form_->set_stamp(level::Stamp{1, 1, {53}});
  right_drag({cell(1, 1)});
  EXPECT_FALSE(close_answering(QMessageBox::Cancel));
  EXPECT_EQ(questions_.size(), 3u);
}

TEST_F(CloseQuestion, SaveClosesOnlyWhenTheSaveSucceeds) {
  // No answers are scripted yet, so the save dialog opened by the first close is cancelled. Each
  // answer serves one dialog, which is why a new one is set before each later attempt.
  form_->check_box(3)->click();
  // The save dialog cancelled: nothing written, the window stays.
  EXPECT_FALSE(close_answering(QMessageBox::Save));
  // A name in a missing folder: the Save fails with its message, the window stays.
  user_.answers = {QString::fromStdString(dir_.file("missing/x.lvl"))};
  EXPECT_FALSE(close_answering(QMessageBox::Save));
  EXPECT_EQ(user_.errors, std::vector<QString>{"Invalid filename."});
  EXPECT_TRUE(form_->level_changed());
  // A good name: written, then closed.
  std::string path = dir_.file("saved.lvl");
  user_.answers = {QString::fromStdString(path)};
  EXPECT_TRUE(close_answering(QMessageBox::Save));
  level::LevelFile written = level::serialize_level(form_->level_on_screen());
  EXPECT_EQ(test_support::read_file(path), test_support::Bytes(written.begin(), written.end()));
  EXPECT_FALSE(form_->level_changed());
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "saved: no question";
  // The three questions are those of the cancelled, the failed and the successful Save. The last
  // close adds none.
  EXPECT_EQ(questions_.size(), 3u);
}

TEST_F(Stamps, F2ShowsTheLevelInformationUpdatedAsThePointerMovesAndTheLevelChanges) {
  EXPECT_EQ(form_->level_info(), nullptr) << "made at its first use";
  key(Qt::Key_F2);
  tilewright::TLevelInfo* info = form_->level_info();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_TRUE(form_->isVisible()) << "a window of its own";
  EXPECT_EQ(form_->size(), QSize(898, 574)) << "the main window stays as it is";

  // The expected text is worked out from the history's level at each call, so it follows every
  // edit and undo. For a level without warnings it would be empty, while the window then shows a
  // sentence of its own; that case is compared with the sentence instead.
  auto lint_of = [&] {
    QStringList lines;
    for (const rom::LintWarning& w :
         rom::lint_level(level::serialize_level(form_->history().level())))
      lines << QString::fromStdString(w.text);
    return lines.join("\n");
  };
  EXPECT_EQ(info->problems_text(), lint_of());
  EXPECT_TRUE(info->problems_text().contains("Must Have A Start"))
      << info->problems_text().toStdString();
  EXPECT_EQ(info->brush_text(), "Brush: \"Wall\" (2)");

  QTest::mouseMove(window(), at(cell(5, 2)));
  // The text gives the cell at row index 2 as row 3, but column index 5 stays column 5.
  EXPECT_EQ(info->pointer_text(), "Pointer: row 3, column 5, \"Floor\" (0)");
  // The drop handler is called directly, with the target cell first and the palette tile second.
  // The mouse has not moved since, so the new pointer text must come from the level's change.
  form_->Image1DragDrop(cell(5, 2), tile(level::kStartTile));
  EXPECT_EQ(info->pointer_text(), "Pointer: row 3, column 5, \"Must Have A Start\" (15)");
  EXPECT_EQ(info->problems_text(), lint_of());
  EXPECT_FALSE(info->problems_text().contains("Must Have A Start")) << "a start now";
  form_->Image1DragDrop(cell(6, 2), tile(level::kExitTile));
  EXPECT_EQ(info->problems_text(), "No problems found.");
  // This takes away the exit but leaves the start, so the exit's warning must return.
  form_->undo();
  EXPECT_EQ(info->problems_text(), lint_of()) << "undone";
  form_->set_stamp(level::capture_stamp(form_->history().level(), {0, 0}, {3, 1}));
  EXPECT_EQ(info->brush_text(), "Brush: a stamp of 4 x 2 cells");

  // The budget line, where the main window has a source for it.
  EXPECT_TRUE(info->budget_text().isEmpty());
  int asked = 0;
  // The source must be handed the level as it stands in the history at that moment, not an earlier
  // copy. It is first asked when it is set, which is why the text is there at once.
  form_->set_budget_source([&](const level::Level& l) {
    ++asked;
    EXPECT_EQ(l, form_->history().level());
    return QString("Maze 3: 120 of 200 bytes");
  });
  EXPECT_EQ(info->budget_text(), "Maze 3: 120 of 200 bytes");
  right_drag({cell(20, 20)});
  EXPECT_GE(asked, 2) << "asked again after a change";

  // F2 is a toggle: it hides the window but keeps the object, so the pointer stays valid.
  key(Qt::Key_F2);
  EXPECT_FALSE(info->isVisible());
}

TEST_F(Stamps, ASaveWhoseCleanUpFailsShowsWhereTheOldFileIsKept) {
  std::string path = dir_.write("old.lvl", test_support::filled(5000, 0xAB));
  // The path is captured by reference and the answer is set at each call, since a dialog uses it
  // up. The file already exists, so each Save has an old file to keep aside.
  auto save = [&] {
    user_.answers = {QString::fromStdString(path)};
    form_->BitBtn2Click(nullptr);
  };
  // Which call removes the kept old file: the first unlink after the rename into place.
  int removal = 0;
  {
    // This first run lets all calls succeed and only records them. Calls are counted from 1, so a
    // removal found at log index 6 gives 7. Finding the number this way keeps the test right if
    // the writer's earlier steps change.
    test_support::FailingPlatform counting;
    files::ScopedPlatform scoped(counting);
    save();
    bool renamed = false;
    for (std::size_t i = 0; i < counting.log().size() && removal == 0; ++i) {
      renamed = renamed || counting.log()[i] == "rename";
      if (renamed && counting.log()[i] == "remove")
        removal = static_cast<int>(i) + 1;
    }
  }
  ASSERT_GT(removal, 0) << "no removal of a kept file";
  ASSERT_TRUE(user_.errors.empty());
  // That removal fails, and so does every call after it: the old file cannot be put back.
  path = dir_.write("old.lvl", test_support::filled(5000, 0xAB));
  {
    // The first Save replaced the old file, so it has been written again above and the second Save
    // makes the same calls in the same order. Calls before number `removal` succeed, so the new
    // file is already in place when the failures begin.
    test_support::FailingPlatform failing(removal, test_support::FailingPlatform::Mode::kForEver);
    files::ScopedPlatform scoped(failing);
    save();
  }
  ASSERT_EQ(user_.errors.size(), 1u);
  const std::string text = user_.errors[0].toStdString();
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // message's beginning.
  EXPECT_EQ(text.rfind("I/O error 5.  ", 0), 0u) << text;
  EXPECT_NE(text.find("The old " + path + " is kept as "), std::string::npos) << text;
  EXPECT_EQ(text.back(), '.') << text;
  // The search starts two characters from the end, so the double space after "I/O error 5." does
  // not count.
  EXPECT_EQ(text.find("  ", text.size() - 2), std::string::npos) << "no trailing spaces";
}

TEST_F(Stamps, ALevelNamedAtStartThatCannotBeLoadedIsNamedInItsMessage) {
  std::string missing = dir_.file("missing.lvl");
  std::string short_file = dir_.write("short.lvl", test_support::filled(500, 0));
  form_->open_start_level(QString::fromStdString(missing));
  // Both files named at the start get their path before the message, whether missing or too short
  // at 500 bytes. The same missing file opened through open_level gives the bare message.
  form_->open_start_level(QString::fromStdString(short_file));
  form_->open_level(QString::fromStdString(missing));
  EXPECT_EQ(user_.errors,
            (std::vector<QString>{QString::fromStdString(missing + ": File not found."),
                                  QString::fromStdString(short_file + ": Read beyond end of file."),
                                  "File not found."}));
}

// At a whole screen factor (--scale N gives the window factor N) every tile is drawn as blocks
// of N x N pixels, without smoothing. Run again at factor 3 by its own CTest entry.
TEST_F(Stamps, AtAWholeScreenFactorEveryTilePixelIsASharpBlock) {
  // 1 in the plain run, where each pixel is its own block.
  const int factor = qRound(form_->devicePixelRatioF());
  form_->show_level(busy_level());
  // The area holds the grid, 31 rows of 16 = 496 pixels, then a gap of 16 and the palette's two
  // rows of 32 tiles, 32 pixels high. Palette tiles therefore start at y = 512 within the shot.
  QImage shot =
      form_->grab(QRect(8, 24, 512, 496 + 48)).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(512, 544) * factor);
  auto expect_blocks = [&](QPoint origin, int code, const std::string& what) {
    QImage picture = tile(code)->picture().toImage().convertToFormat(QImage::Format_RGB32);
    QImage drawn = shot.copy(QRect(origin * factor, QSize(16, 16) * factor));
    // Fast transformation repeats the nearest pixel, so at factor 3 each becomes a 3 x 3 block.
    // Equality is exact: any smoothing or shift by one pixel fails. Both images are RGB32, so a
    // difference in format cannot cause a mismatch.
    EXPECT_EQ(drawn, picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation))
        << what;
  };
  // These are the first and last cells and two between. Cell 40 is column 8 of row 1, at (128,
  // 16); cell 991 is column 31 of row 30, at (496, 480).
  for (int k : {0, 40, 500, 991})
    expect_blocks({16 * (k % 32), 16 * (k / 32)}, form_->MazeCells[static_cast<std::size_t>(k)],
                  "cell " + std::to_string(k));
  for (int t = 0; t < level::kTileCount; ++t)
    expect_blocks({16 * (t % 32), 512 + 16 * (t / 32)}, t, "palette tile " + std::to_string(t));
}

TEST(TilewrightCommandLine, TakesScaleHelpAndVersionOutFirst) {
  using Request = tilewright::PreparedCommandLine::Request;
  using V = std::vector<std::string>;
  struct Case {
    V args;
    Request request;
    int scale;
    V rest;
    const char* problem;  // non-empty: refused with this in the message
  };
  // Options this step does not know, such as -platform, pass through in their order. With --help
  // the scale is not judged, so 9 is no error and the scale stays 1. "22" must be refused as a
  // whole, not read as its first digit.
  const Case cases[] = {
      {{}, Request::kRun, 1, {}, ""},
      {{"a.lvl", "--scale", "3"}, Request::kRun, 3, {"a.lvl"}, ""},
      {{"--scale", "4", "-platform", "xcb", "--rom", "A"},
       Request::kRun,
       4,
       {"-platform", "xcb", "--rom", "A"},
       ""},
      {{"a.lvl", "--help", "--scale", "9"}, Request::kHelp, 1, {"a.lvl"}, ""},
      {{"--version"}, Request::kVersion, 1, {}, ""},
      {{"--scale"}, Request::kRun, 1, {}, "--scale takes a whole number from 1 to 4"},
      {{"--scale", "0"}, Request::kRun, 1, {}, "not \"0\""},
      {{"--scale", "5"}, Request::kRun, 1, {}, "not \"5\""},
      {{"--scale", "22"}, Request::kRun, 1, {}, "not \"22\""},
      {{"--scale", "2", "--scale", "2"}, Request::kRun, 1, {}, "--scale is given twice"},
  };
  for (const Case& c : cases) {
    auto prepared = tilewright::prepare_command_line(c.args);
    std::string what = c.args.empty() ? "(none)" : c.args.front() + "...";
    // An empty problem text marks a case that must succeed. Otherwise the text needs only to be a
    // part of the message.
    if (*c.problem) {
      ASSERT_TRUE(std::holds_alternative<tilewright::UsageError>(prepared)) << what;
      EXPECT_NE(std::get<tilewright::UsageError>(prepared).problem.find(c.problem),
                std::string::npos)
          << what;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<tilewright::PreparedCommandLine>(prepared)) << what;
    const auto& line = std::get<tilewright::PreparedCommandLine>(prepared);
    EXPECT_EQ(line.request, c.request) << what;
    EXPECT_EQ(line.scale, c.scale) << what;
    EXPECT_EQ(line.rest, c.rest) << what;
  }
}

// A scale the screen cannot hold gives way to the largest that fits; scale 1 is always the
// window as it is.
TEST(TilewrightCommandLine, AScaleTooLargeForTheScreenTakesTheLargestThatFits) {
  struct Case {
    int asked;
    int screen_width;
    int screen_height;
    int used;
  };
  // The window is taken as 906 x 601, so scale 2 needs 1812 x 1202: an exact fit counts, and one
  // pixel less either way gives 1. Asked for 4 on 3840 x 2160, the height 2404 is too much, but
  // 2718 x 1803 fits, giving 3. On 640 x 480 even scale 1 does not fit and is still used.
  const Case cases[] = {
      {2, 1600, 1200, 1}, {2, 1812, 1202, 2}, {2, 1811, 1202, 1},
      {2, 1812, 1201, 1}, {4, 3840, 2160, 3}, {4, 3624, 2404, 4},
      {3, 3840, 1100, 1}, {1, 640, 480, 1},   {3, 2718, 1803, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tilewright::fitting_scale(c.asked, 906, 601, c.screen_width, c.screen_height), c.used)
        << c.asked << " on " << c.screen_width << " x " << c.screen_height;
  }
  EXPECT_EQ(tilewright::scale_notice(2, 1, 1600, 1200),
            "TILEWRIGHT: --scale 2 does not fit the screen (1600 x 1200); the window is shown at "
            "--scale 1.\n");
}

// The window never shrinks so far that the grid, the palette or a button is cut.
TEST_F(Stamps, TheWindowKeepsTheGridThePaletteAndTheButtonsWhole) {
  EXPECT_EQ(form_->size(), QSize(898, 574)) << "the design's window at scale 1";
  // The request is below the window's minimum size, so Qt holds it there. The width may shrink
  // from 898 to 824, but the height cannot go below its initial 574.
  form_->resize(600, 400);
  QRect client = form_->rect();
  EXPECT_GE(client.width(), 824);
  EXPECT_GE(client.height(), 574);
  // The first and last images of the grid and of the palette are opposite corners, so if these lie
  // inside the window, everything between them does too.
  std::vector<QWidget*> whole = {form_->image(0), form_->image(991), tile(0), tile(63)};
  for (int n = 1; n <= 4; ++n)
    whole.push_back(form_->findChild<QWidget*>(QString("BitBtn%1").arg(n)));
  for (QWidget* control : whole) {
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();
  }
}

// The built program: --help and --version print and end at once, without a display; a second
// level file or a wrong scale is refused before any window opens.
TEST(TilewrightCommandLine, TheProgramAnswersHelpAndVersionAndRefusesBeforeAnyWindow) {
  test_support::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // exactly, or a part of it for --help
  };
  // The --help case names no platform, so it shows that no display is needed. With --version,
  // a.lvl does not exist in the empty directory and is not reported, so the answer comes before
  // any file is opened. The refusals must leave standard output empty.
  const Case cases[] = {
      {{"--help"}, 0, "usage: TILEWRIGHT [LEVEL.lvl]\n"},
      {{"-platform", "offscreen", "a.lvl", "--version"}, 0, tilewright::version_text()},
      {{"-platform", "offscreen", "a.lvl", "b.lvl"}, tilewright::kExitUsage, ""},
      {{"-platform", "offscreen", "--scale", "5"}, tilewright::kExitUsage, ""},
  };
  EXPECT_EQ(tilewright::version_text().rfind("TILEWRIGHT (Dunmarrow tools) ", 0), 0u);
  for (const Case& c : cases) {
    // A program that opened its window instead would wait for the user: the timeout ends it
    // with another status.
    std::vector<std::string> args{"20", test_support::built_program("TILEWRIGHT").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = test_support::run_program("/usr/bin/timeout", "", dir.path(), args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args.back();
    if (c.args.front() == "--help") {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("--scale N"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out) << c.args.back();
    }
  }
}

}  // namespace
