// The editing added beside the fixed window, on the offscreen platform: the brush, right-button
// strokes, rectangles and fills, undo and redo of every kind of step, the window-wide keys and
// level files dropped from a file manager.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "tests/level_editor/window_user.h"
#include "tests/support/temp_dir.h"
#include "tests/ui_common/mouse.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"
#include "ui_common/image.h"

namespace {

using test_support::Bytes;
using test_support::centre_in;
using tilewright::kFirstPaletteImage;
using tilewright::TAboutBox;
using tilewright::TForm1;
using tilewright_test::busy_level;

// Everything of the window that a step may change. A picture is told by the palette tile it
// is shared from: -1 for none, -2 for one that is no tile's.
struct Shown {
  // The codes of the grid, compared one cell at a time by expect_shows so that a failure can name
  // the cell.
  level::Cells cells;
  std::vector<bool> boxes;
  std::vector<int> bars;
  // Check box n is held at index n - 1 of `boxes` and bar n at index n - 1 of `bars`, because the
  // form numbers both from 1.
  std::vector<int> pictures;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// Takes a copy of the form's state, so a later step on the form can't change what was noted here.
// Tests call it before and after a step and compare the two.
Shown shown(const TForm1& form) {
  Shown s;
  s.cells = form.MazeCells;
  for (int n = 1; n <= 40; ++n)
    s.boxes.push_back(form.check_box(n)->isChecked());
  for (int n = 1; n <= 4; ++n)
    s.bars.push_back(form.scroll_bar(n)->value());
  s.pictures = tilewright_test::cell_pictures(form);
  return s;
}

// `now` shows what `then` showed, but for a cell that showed no picture (program start) and
// now shows the floor tile.
void expect_shows(const Shown& now, const Shown& then, const std::string& what) {
  // Boxes and bars are compared with EXPECT so that one failure doesn't hide the other. The cells
  // below use ASSERT, which stops at the first wrong cell instead of reporting hundreds. It leaves
  // just this function, so the calling test runs on.
  EXPECT_EQ(now.boxes, then.boxes) << what;
  EXPECT_EQ(now.bars, then.bars) << what;
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    ASSERT_EQ(now.cells[k], then.cells[k]) << what << ": code of cell " << k;
    // A grid that has never been drawn has -1 here. Undoing back to it leaves the floor tile's
    // picture (kFloor) in its place, which counts as the same; a -1 that became any other tile is
    // still a failure.
    if (then.pictures[k] == -1 && now.pictures[k] == level::kFloor)
      continue;
    ASSERT_EQ(now.pictures[k], then.pictures[k]) << what << ": picture of cell " << k;
  }
}

class Editing : public ::testing::Test {
 protected:
  void SetUp() override { open_window(); }

  // A window as the program starts it, in place of any before.
  void open_window() {
    // The new window is built before the assignment destroys the old one, so pointers to controls
    // of the old window are dead after this line. Cases that call open_window() in a loop must
    // fetch their controls afresh, which is why their steps are lambdas.
    form_ = std::make_unique<TForm1>();
    // The About box belongs to the fixture and is shared by the windows a test opens one after
    // another. It is declared before form_, so it outlives the last of them.
    form_->set_about_box(&about_);
    form_->show();
    form_->activateWindow();
    // Keyboard focus exists only in an active window, so without this wait key() could find no
    // focus widget. A failure in SetUp keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  ui::Image* cell(int k) { return form_->image(k); }
  // Cells are numbered row by row from the top left. With 32 columns, cell(5, 7) is image 7 * 32 +
  // 5 = 229.
  ui::Image* cell(int column, int row) { return form_->image(row * level::kColumns + column); }
  ui::Image* tile(int code) { return form_->image(kFirstPaletteImage + code); }
  // Null until the widget has been shown and its native window exists, so call it only after
  // open_window(). Events sent to the QWindow go through Qt's own routing, which picks the control
  // under the pointer and keeps sending a drag to the control that was pressed.
  QWindow* window() { return form_->windowHandle(); }

  // A gesture of `button`: press on the first control (with `keys` held), move over the
  // others in turn, release over the last.
  void drag(Qt::MouseButton button, const std::vector<QWidget*>& path,
            Qt::KeyboardModifiers keys = {}) {
    // The path must not be empty. With a single control no move is sent, and press and release
    // fall on the same point, which makes a click.
    QTest::mousePress(window(), button, keys, centre_in(form_.get(), path.front()));
    for (std::size_t i = 1; i < path.size(); ++i)
      QTest::mouseMove(window(), centre_in(form_.get(), path[i]));
    QTest::mouseRelease(window(), button, keys, centre_in(form_.get(), path.back()));
  }
  void right_drag(const std::vector<QWidget*>& path, Qt::KeyboardModifiers keys = {}) {
    drag(Qt::RightButton, path, keys);
  }
  void right_click(QWidget* on, Qt::KeyboardModifiers keys = {}) { right_drag({on}, keys); }

  // Sends the key where a real keyboard would: to the control with the focus, or to the form if
  // none has it. A command must therefore work without the form itself getting the key first.
  void key(int k, Qt::KeyboardModifiers keys = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form_.get(), static_cast<Qt::Key>(k), keys);
  }
  void undo() { key(Qt::Key_Z, Qt::ControlModifier); }
  void redo() { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

  // On a fresh window this leaves one step in the history, which the tests below count as "the
  // Load".
  void load_busy_level() { form_->show_level(busy_level()); }

  // Plays the user at the file dialog. The kind of request is noted first, then the oldest queued
  // answer is used up. An empty queue and a queued nullopt both mean that the dialog was
  // cancelled.
  std::optional<QString> answer(const ui::FileRequest& request) {
    requests_.push_back(request.kind);
    std::optional<QString> a = answers_.empty() ? std::nullopt : answers_.front();
    if (!answers_.empty())
      answers_.erase(answers_.begin());
    return a;
  }

  test_support::TempDir dir_;
  TAboutBox about_;
  std::unique_ptr<TForm1> form_;
  std::vector<std::optional<QString>> answers_;
  std::vector<ui::FileRequest::Kind> requests_;
  std::vector<QString> errors_;
  // This and boxes_ call back into the fixture, so they are declared after the vectors they fill.
  // Members are destroyed in reverse order, so both are gone before those vectors are.
  ui::ScopedFileChooser chooser_{[this](const ui::FileRequest& r) { return answer(r); }};
  ui::ScopedBoxShower boxes_{[this](QMessageBox& box) { errors_.push_back(box.text()); }};
};

TEST_F(Editing, EachKeyReachesItsCommandWhicheverControlHasTheFocus) {
  struct Case {
    const char* what;
    const char* focus;
    int key;
    Qt::KeyboardModifiers keys;
    std::function<void()> before;
    std::function<void()> check;
  };
  // The focus differs from case to case and sits on check boxes, scroll bars and buttons, since
  // such controls handle some keys themselves.
  const Case cases[] = {
      {"Ctrl+O asks for a level file to load", "CheckBox1", Qt::Key_O, Qt::ControlModifier, [] {},
       [&] {
         ASSERT_EQ(requests_.size(), 1u);
         EXPECT_EQ(requests_[0], ui::FileRequest::Kind::kOpen);
       }},
      {"Ctrl+S asks for a name to save under", "ScrollBar2", Qt::Key_S, Qt::ControlModifier, [] {},
       [&] {
         ASSERT_EQ(requests_.size(), 1u);
         EXPECT_EQ(requests_[0], ui::FileRequest::Kind::kSave);
       }},
      {"Ctrl+N clears", "BitBtn2", Qt::Key_N, Qt::ControlModifier, [&] { load_busy_level(); },
       [&] {
         EXPECT_EQ(form_->MazeCells, level::Cells{});
         EXPECT_FALSE(form_->check_box(10)->isChecked());
         EXPECT_EQ(form_->scroll_bar(1)->value(), 10) << "the bars stay, as Clear leaves them";
       }},
      {"F1 shows the About box",
       "CheckBox33",
       Qt::Key_F1,
       {},
       [] {},
       [&] { EXPECT_TRUE(about_.isVisible()); }},
      {"Ctrl+Z undoes", "ScrollBar4", Qt::Key_Z, Qt::ControlModifier,
       [&] { form_->check_box(7)->click(); },
       [&] { EXPECT_FALSE(form_->check_box(7)->isChecked()); }},
      {"Ctrl+Shift+Z redoes", "CheckBox7", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
       [&] {
         // The click and the undo together leave the box unticked with one step to redo, so a tick
         // seen afterwards can come only from the key.
         form_->check_box(7)->click();
         form_->undo();
       },
       [&] { EXPECT_TRUE(form_->check_box(7)->isChecked()); }},
      {"Ctrl+Y redoes", "BitBtn4", Qt::Key_Y, Qt::ControlModifier,
       [&] {
         form_->scroll_bar(3)->setValue(9);
         form_->undo();
       },
       [&] { EXPECT_EQ(form_->scroll_bar(3)->value(), 9); }},
  };
  for (const Case& c : cases) {
    // Clear, called directly, unticks what an earlier case ticked. With the About box hidden and
    // the requests emptied too, a check can't pass on what an earlier case left behind.
    form_->BitBtn3Click(nullptr);
    about_.hide();
    requests_.clear();
    c.before();
    auto* focus = form_->findChild<QWidget*>(c.focus);
    ASSERT_NE(focus, nullptr) << c.focus;
    focus->setFocus();
    // key() asks for the focus widget itself, so a control that refused the focus would have the
    // case test some other control unnoticed.
    ASSERT_EQ(QApplication::focusWidget(), focus) << c.what;
    key(c.key, c.keys);
    SCOPED_TRACE(c.what);
    c.check();
  }
  EXPECT_TRUE(errors_.empty());
}

// A command a key started opens a dialog or a box; keys pressed while it is open do nothing.
TEST_F(Editing, NoKeyWorksWhileADialogOrMessageBoxIsOpen) {
  load_busy_level();
  Shown before = shown(*form_);
  auto press_keys_while_open = [&](QDialog& dialog) {
    // exec() blocks, so the keys must be queued before it. The zero timer fires once the dialog's
    // own event loop runs, that is, while the dialog is open. The references it captures stay
    // valid because this function doesn't return before exec() does.
    QTimer::singleShot(0, &dialog, [&] {
      for (int k : {Qt::Key_N, Qt::Key_Z, Qt::Key_O})
        QTest::keyClick(form_.get(), static_cast<Qt::Key>(k), Qt::ControlModifier);
      QTest::keyClick(form_.get(), Qt::Key_F1);
      // Ends exec(); without it the test would hang here.
      dialog.reject();
    });
    dialog.exec();
  };
  // Stands in for the fixture's chooser during this test and opens a real dialog. It then names a
  // file that doesn't exist, so the load fails and a message box follows: one Ctrl+O covers both
  // the dialog and the box.
  ui::ScopedFileChooser chooser([&](const ui::FileRequest& request) {
    requests_.push_back(request.kind);
    QDialog dialog(request.parent);
    press_keys_while_open(dialog);
    return std::optional<QString>(QString::fromStdString(dir_.file("missing.lvl")));
  });
  ui::ScopedBoxShower boxes([&](QMessageBox& box) {
    errors_.push_back(box.text());
    press_keys_while_open(box);
  });
  key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(requests_.size(), 1u) << "one dialog, no second Load inside it";
  EXPECT_EQ(errors_, std::vector<QString>{"File not found."});
  EXPECT_FALSE(about_.isVisible());
  // Either command would show: Clear would empty the busy level, and Undo would take back its
  // loading.
  EXPECT_TRUE(shown(*form_) == before) << "neither Clear nor Undo ran";
}

TEST_F(Editing, EachKindOfStepIsUndoneAndRedoneExactly) {
  std::string level_file = dir_.write("other.lvl", test_support::pattern(level::kFileSize, 5));
  // Finds the middle of the bar's thumb by asking the style. The option is filled by hand because
  // QScrollBar's initStyleOption is protected. Range, page step and slider position must be the
  // bar's own, since the style works out the thumb's size and place from them.
  auto thumb_centre = [](QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()
        ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar)
        .center();
  };
  struct Case {
    const char* what;
    bool at_start;  // from the window as the program starts, else with a level loaded
    std::function<void()> step;
    // Runs before the state and the step count are noted, so whatever it does to the grid isn't
    // taken for part of the step.
    std::function<void()> prepare = [] {};
  };
  const Case cases[] = {
      {"a tile dropped on a cell", false, [&] { test_support::drag(tile(60), cell(40)); }},
      {"a cell dropped on a cell", false, [&] { test_support::drag(cell(5), cell(700)); }},
      {"a stroke at program start", true,
       [&] {
         right_drag({cell(0, 0), cell(1, 1), cell(3, 3), cell(3, 7)});
       }},
      {"a diagonal stroke", false,
       [&] {
         // The pointer jumps many cells between moves and the path turns back on itself, so the
         // stroke has to fill the gaps and may cross its own cells, yet must be undone as one
         // step.
         right_drag({cell(2, 2), cell(9, 9), cell(9, 2), cell(20, 5)});
       }},
      {"a rectangle", false,
       [&] {
         right_drag({cell(30, 20), cell(10, 4), cell(4, 8)}, Qt::ShiftModifier);
       }},
      {"a flood fill over the whole grid", true,
       [&] { right_click(cell(0, 12), Qt::ControlModifier); }},
      {"a flood fill inside walls", false, [&] { right_click(cell(5, 5), Qt::ControlModifier); },
       [&] {
         // Picks the floor as the brush, clears the 6 by 6 cells from (3, 3) to (8, 8) with it,
         // then picks tile 53. The fill from (5, 5) so starts in a patch of floor and has a
         // different tile to paint.
         right_click(tile(level::kFloor));
         right_drag({cell(3, 3), cell(8, 8)}, Qt::ShiftModifier);
         right_click(tile(53));
       }},
      {"Load", false,
       [&] {
         // The answer must be queued before the button's handler runs, because the handler asks
         // for the file name straight away.
         answers_.push_back(QString::fromStdString(level_file));
         form_->BitBtn1Click(nullptr);
       }},
      {"a file named on the command line", true,
       [&] { form_->open_level(QString::fromStdString(level_file)); }},
      {"Load at program start", true,
       [&] {
         answers_.push_back(QString::fromStdString(level_file));
         form_->BitBtn1Click(nullptr);
       }},
      {"Clear", false, [&] { form_->BitBtn3Click(nullptr); }},
      {"a check box ticked", false,
       [&] { QTest::mouseClick(form_->check_box(30), Qt::LeftButton); }},
      {"a scroll bar's arrow", false,
       [&] {
         QScrollBar* bar = form_->scroll_bar(2);
         // Four pixels from the right end lies on the arrow button. The next case goes in 24
         // pixels, past the arrow and onto the track.
         QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
       }},
      {"a scroll bar's track", false,
       [&] {
         QScrollBar* bar = form_->scroll_bar(1);
         QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 24, bar->height() / 2));
       }},
      {"a scroll bar's thumb dragged", false,
       [&] {
         QScrollBar* bar = form_->scroll_bar(4);
         QPoint thumb = thumb_centre(bar);
         QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
         // Ten moves of 6 pixels each, up to 60, where the button is released. The value may
         // change many times on the way, but the whole drag must be one step.
         for (int dx = 6; dx <= 60; dx += 6)
           QTest::mouseMove(bar, thumb + QPoint(dx, 0));
         QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(60, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window gives the case an empty history and a grid untouched by the cases before it.
    open_window();
    if (!c.at_start)
      load_busy_level();
    c.prepare();
    Shown before = shown(*form_);
    std::size_t steps = form_->history().undo_count();
    c.step();
    Shown after = shown(*form_);
    // Without this a step that did nothing would pass the undo checks below, as there would be
    // nothing to bring back.
    ASSERT_FALSE(after == before) << "the step changed nothing";
    EXPECT_EQ(form_->history().undo_count(), steps + 1) << "one step";
    undo();
    // Compared through expect_shows and not with ==, since cells that had no picture at program
    // start show the floor tile after an undo.
    expect_shows(shown(*form_), before, "undone");
    redo();
    expect_shows(shown(*form_), after, "redone");
    // The second undo shows that the redo put the step back whole, and not just its result on the
    // screen.
    undo();
    expect_shows(shown(*form_), before, "undone again");
  }
  EXPECT_TRUE(errors_.empty());
}

// Whether anything but the cells is drawn over the grid: the rectangle's outline while dragged.
QWidget* visible_outline(TForm1& form) {
  // The grid's place in the window: the top left cell is at (8, 24), and 32 columns by 31 rows of
  // 16 pixels make 512 by 496.
  constexpr QRect kGridArea{8, 24, 512, 496};
  // The cells are ui::Image children and are skipped, so any other visible child that touches the
  // grid is taken for the outline. The result is null when there is none.
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!qobject_cast<ui::Image*>(child) && child->isVisible() &&
        child->geometry().intersects(kGridArea))
      return child;
  }
  return nullptr;
}

// What the screen shows of cell k, and the picture of tile t.
QImage on_screen(TForm1& form, int k) {
  // Grabs the pixels really drawn at the cell, so something lying over it shows up here, which the
  // cell's own picture() would not tell. Both this and picture_of convert to RGB32 so that the
  // images compare by colour and not by storage format.
  QPoint at = form.image(k)->mapToGlobal(QPoint(0, 0));
  return form.screen()
      ->grabWindow(0, at.x(), at.y(), 16, 16)
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}
QImage picture_of(TForm1& form, int t) {
  return form.image(kFirstPaletteImage + t)
      ->picture()
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

TEST_F(Editing, AClickOnATileOrAPickOfACellSetsTheBrushAndTheGridShowsItAsTheCursor) {
  load_busy_level();
  // Run once more by CTest with QT_SCALE_FACTOR=2, as on a high-density screen.
  int factor = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
  if (factor < 1)
    factor = 1;
  ASSERT_EQ(form_->devicePixelRatio(), factor);
  // On a high-density screen the tile grows by the screen's whole factor, pixels kept sharp.
  auto cursor_picture = [&](int code) {
    QImage tile = picture_of(*form_, code);
    // FastTransformation repeats pixels without blending. At factor 2 a tile of 16 by 16 becomes
    // 32 by 32, with each pixel doubled both ways.
    return tile.scaled(tile.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  };
  // The pointer comes to the window, as the window system tells it (the offscreen platform
  // has no pointer of its own).
  QPointF at = centre_in(form_.get(), cell(300));
  QEnterEvent enter(at, at, form_->mapToGlobal(at));
  QApplication::sendEvent(form_.get(), &enter);
  EXPECT_EQ(form_->brush(), level::kWall) << "at start";
  EXPECT_EQ(cell(300)->cursor().pixmap().toImage().convertToFormat(QImage::Format_RGB32),
            cursor_picture(level::kWall))
      << "over the grid from the start";
  auto* wall_bar = form_->findChild<QWidget*>("Shape1");
  struct Case {
    const char* what;
    std::vector<QWidget*> path;
    int brush;  // afterwards
    Qt::MouseButton button = Qt::RightButton;
    Qt::KeyboardModifiers keys = {};
  };
  const Qt::KeyboardModifiers capture = Qt::ControlModifier | Qt::ShiftModifier;
  // The cases run in order on one window, so a gesture that must not pick expects the brush left
  // by the case before: 63 after the last palette tile, or cell 300's code at the end. Expected
  // codes can be read from MazeCells up front because no pick changes a cell.
  const Case cases[] = {
      {"a palette tile", {tile(53)}, 53},
      {"a grid cell, middle button", {cell(100)}, form_->MazeCells[100], Qt::MiddleButton},
      {"the last palette tile", {tile(63)}, 63},
      {"pressed on one tile, released on the next", {tile(7), tile(8)}, 63},
      {"pressed on a tile, moved away and back", {tile(9), tile(10), tile(9)}, 63},
      {"dragged from a tile over the grid", {tile(12), cell(5), cell(40)}, 63},
      {"a check box", {form_->check_box(3)}, 63},
      {"the wall bar", {wall_bar}, 63},
      {"the floor tile", {tile(0)}, 0},
      {"a palette tile, middle button", {tile(44)}, 44, Qt::MiddleButton},
      {"a grid cell, Ctrl+Shift+right",
       {cell(200)},
       form_->MazeCells[200],
       Qt::RightButton,
       capture},
      {"Ctrl+Shift+right away and back",
       {cell(300), cell(301), cell(300)},
       form_->MazeCells[300],
       Qt::RightButton,
       capture},
      {"a middle drag off its cell",
       {cell(400), cell(401)},
       form_->MazeCells[300],
       Qt::MiddleButton},
  };
  for (const Case& c : cases) {
    Shown before = shown(*form_);
    drag(c.button, c.path, c.keys);
    EXPECT_EQ(form_->brush(), c.brush) << c.what;
    EXPECT_TRUE(shown(*form_) == before) << c.what << ": a pick changes no cell";
    EXPECT_EQ(form_->history().undo_count(), 1u) << c.what << ": only the Load is a step";
    QImage expected = cursor_picture(c.brush);
    // The first cell, one in the middle and the last one, 991.
    for (int k : {0, 500, 991}) {
      QCursor cursor = cell(k)->cursor();
      EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.what;
      EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_RGB32), expected)
          << c.what << ": the cursor over cell " << k;
      // The ratio tells Qt that the enlarged pixels still cover 16 by 16 units, so the hot spot
      // stays (8, 8) at any factor.
      EXPECT_EQ(cursor.pixmap().devicePixelRatio(), factor) << c.what;
      EXPECT_EQ(cursor.hotSpot(), QPoint(8, 8)) << c.what << ": the centre";
    }
    // A child without a cursor of its own takes its parent's, so a brush cursor set on the form
    // would show up on these controls too.
    const QWidget* elsewhere_list[] = {tile(5), form_->check_box(9), wall_bar, form_.get()};
    for (const QWidget* elsewhere : elsewhere_list) {
      EXPECT_EQ(elsewhere->cursor().shape(), Qt::ArrowCursor) << c.what;
    }
  }
}

// A click of the painting button is a stroke of one cell, however the pointer shakes inside it.
TEST_F(Editing, ARightClickPaintsItsCellAsOneStep) {
  load_busy_level();
  right_click(tile(53));
  struct Case {
    const char* what;
    // The last point is both the final move and the release. A single point means a press and a
    // release with no move between.
    std::vector<QPoint> points;  // in cell (5, 7)'s own coordinates: press, moves, release
  };
  const Case cases[] = {
      {"a click", {{8, 8}}},
      {"a shake inside the cell", {{2, 3}, {9, 12}, {14, 1}, {5, 5}}},
      {"from corner to corner", {{0, 0}, {15, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Holds for the later cases too, because each one ends by undoing its click.
    ASSERT_EQ(form_->history().undo_count(), 1u) << "the Load";
    const level::Cells before = form_->MazeCells;
    ui::Image* target = cell(5, 7);
    // Events go to the window, so the cell's own coordinates are turned into the form's.
    auto at = [&](QPoint p) { return target->mapTo(form_.get(), p); };
    QTest::mousePress(window(), Qt::RightButton, {}, at(c.points.front()));
    for (std::size_t i = 1; i < c.points.size(); ++i)
      QTest::mouseMove(window(), at(c.points[i]));
    QTest::mouseRelease(window(), Qt::RightButton, {}, at(c.points.back()));
    level::Cells expected = before;
    expected[level::cell_index({5, 7})] = 53;
    EXPECT_EQ(form_->MazeCells, expected);
    EXPECT_EQ(tilewright_test::cell_pictures(*form_)[level::cell_index({5, 7})], 53);
    EXPECT_EQ(form_->brush(), 53) << "the brush stays";
    EXPECT_EQ(form_->history().undo_count(), 2u) << "the Load and the click";
    form_->undo();
    EXPECT_EQ(form_->MazeCells, before);
  }
}

TEST_F(Editing, AStrokePaintsAsThePointerMovesAndARectangleShowsItsOutline) {
  load_busy_level();
  right_click(tile(53));
  // A stroke: each cell the pointer reaches is painted at once, the press cell with it.
  QTest::mousePress(window(), Qt::RightButton, {}, centre_in(form_.get(), cell(1, 1)));
  EXPECT_EQ(form_->MazeCells[level::cell_index({1, 1})], 53) << "the press cell, at once";
  QTest::mouseMove(window(), centre_in(form_.get(), cell(4, 4)));
  // One move went from (1, 1) to (4, 4), so cells (2, 2) and (3, 3) were never under a reported
  // pointer position and must have been filled in between.
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(form_->MazeCells[level::cell_index({i, i})], 53) << i;
  QTest::mouseMove(window(), centre_in(form_.get(), cell(4, 9)));
  // Lies between the two reported positions (4, 4) and (4, 9), so it is painted only if the
  // straight part is filled as well.
  EXPECT_EQ(form_->MazeCells[level::cell_index({4, 7})], 53);
  EXPECT_EQ(form_->history().undo_count(), 1u) << "no step before the release";
  QTest::mouseRelease(window(), Qt::RightButton, {}, centre_in(form_.get(), cell(4, 9)));
  EXPECT_EQ(form_->history().undo_count(), 2u);

  // A rectangle: only its outline while dragged, from the press cell to the pointer's cell.
  Shown before = shown(*form_);
  QTest::mousePress(window(), Qt::RightButton, Qt::ShiftModifier,
                    centre_in(form_.get(), cell(20, 10)));
  QTest::mouseMove(window(), centre_in(form_.get(), cell(12, 14)));
  QWidget* outline = visible_outline(*form_);
  ASSERT_NE(outline, nullptr);
  // The drag goes left and down, so the outline's left edge comes from the pointer and its top
  // from the press. Columns 12 to 20 are 9 and rows 10 to 14 are 5, which gives a rectangle at
  // (200, 184) of 144 by 80 pixels.
  EXPECT_EQ(outline->geometry(), QRect(8 + 16 * 12, 24 + 16 * 10, 16 * 9, 16 * 5));
  EXPECT_TRUE(shown(*form_) == before) << "nothing filled yet";
  QTest::mouseRelease(window(), Qt::RightButton, Qt::ShiftModifier,
                      centre_in(form_.get(), cell(12, 14)));
  EXPECT_EQ(visible_outline(*form_), nullptr);
  // Goes one cell beyond the rectangle on all four sides, to catch a fill that is too large and an
  // outline left on the neighbours.
  for (int row = 9; row <= 15; ++row) {
    for (int column = 11; column <= 21; ++column) {
      std::size_t k = level::cell_index({column, row});
      bool inside = row >= 10 && row <= 14 && column >= 12 && column <= 20;
      // Outside the rectangle a 53 is right if it was there before, from the level or from the
      // stroke above.
      ASSERT_EQ(form_->MazeCells[k] == 53, inside || before.cells[k] == 53) << column << "," << row;
      // No trace of the outline: the screen shows each cell's own picture.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            // Painting happens when the event loop gets to it, so the screen is compared again and
            // again for up to two seconds.
            return on_screen(*form_, static_cast<int>(k)) ==
                   picture_of(*form_, form_->MazeCells[k]);
          },
          2000))
          << "the screen at " << column << "," << row;
    }
  }
}

// Where the pointer leaves the grid (over the wall bar, or the window's empty margins) the
// stroke paints nothing, and it goes on where the pointer comes back: the same cells as the
// history's own stroke through the grid places of those points.
TEST_F(Editing, AStrokeThatLeavesTheGridPaintsOnlyOnIt) {
  struct Case {
    const char* what;
    std::vector<QPoint> points;  // in the window; the first on a grid cell
    // The cells or off-grid places of the points: (x - 8) / 16 and (y - 24) / 16, rounded down and
    // not towards zero. Thus (32, 112) is (1, 5), and (2, 112) is (-1, 5), because -6 / 16 rounds
    // down to -1. Column 32 and row 31 are the first past the right and bottom edges.
    std::vector<level::GridPoint> places;
  };
  const Case cases[] = {
      {"out to the left margin and back",
       {{32, 112}, {2, 112}, {32, 160}},
       {{1, 5}, {-1, 5}, {1, 8}}},
      {"up over the wall bar and back",
       {{64, 32}, {100, 12}, {112, 32}},
       {{3, 0}, {5, -1}, {6, 0}}},
      {"out to the right and back",
       {{488, 192}, {530, 192}, {530, 256}, {472, 256}},
       {{30, 10}, {32, 10}, {32, 14}, {29, 14}}},
      {"down below the last row and back",
       {{40, 504}, {60, 526}, {90, 526}, {100, 504}},
       {{2, 30}, {3, 31}, {5, 31}, {5, 30}}},
  };
  for (const Case& c : cases) {
    open_window();
    load_busy_level();
    right_click(tile(53));
    // A second history, apart from the form's, starts from the same level and gets the stroke by
    // direct calls. Its result is what the mouse events must produce.
    level::EditHistory expected(form_->level_on_screen());
    expected.begin_stroke(53);
    for (level::GridPoint p : c.places)
      expected.stroke_to(p);
    expected.end_stroke();
    // Guards the comparison below: if the stroke changed nothing, a window that ignored the mouse
    // would pass.
    ASSERT_NE(expected.level(), form_->level_on_screen()) << c.what;

    QTest::mousePress(window(), Qt::RightButton, {}, c.points.front());
    for (std::size_t i = 1; i < c.points.size(); ++i)
      QTest::mouseMove(window(), c.points[i]);
    QTest::mouseRelease(window(), Qt::RightButton, {}, c.points.back());
    EXPECT_EQ(form_->MazeCells, expected.level().cells) << c.what;
    EXPECT_EQ(form_->history().undo_count(), 2u) << c.what << ": the Load and the stroke";
  }
}

TEST_F(Editing, EscapeCancelsARightDragAndMakesNoStep) {
  load_busy_level();
  struct Case {
    const char* what;
    Qt::KeyboardModifiers keys;
  };
  for (const Case& c : {Case{"a stroke", {}}, Case{"a rectangle", Qt::ShiftModifier}}) {
    Shown before = shown(*form_);
    QTest::mousePress(window(), Qt::RightButton, c.keys, centre_in(form_.get(), cell(2, 2)));
    QTest::mouseMove(window(), centre_in(form_.get(), cell(6, 6)));
    QTest::mouseMove(window(), centre_in(form_.get(), cell(6, 9)));
    // Pressed while the button is still down. A stroke has already painted cells that must get
    // their old codes back; a rectangle has just its outline to remove.
    key(Qt::Key_Escape);
    expect_shows(shown(*form_), before, c.what);
    EXPECT_EQ(visible_outline(*form_), nullptr) << c.what;
    // The rest of the drag does nothing either.
    QTest::mouseMove(window(), centre_in(form_.get(), cell(10, 12)));
    QTest::mouseRelease(window(), Qt::RightButton, c.keys, centre_in(form_.get(), cell(10, 12)));
    expect_shows(shown(*form_), before, c.what);
    EXPECT_EQ(form_->history().undo_count(), 1u) << c.what;
  }
  // A fill whose pointer leaves the press cell before the release does nothing.
  Shown before = shown(*form_);
  // Pressed with Ctrl on (3, 3) but released on (4, 3), next to it.
  right_drag({cell(3, 3), cell(4, 3)}, Qt::ControlModifier);
  EXPECT_TRUE(shown(*form_) == before);
}

TEST_F(Editing, ACancelledDialogAFailedLoadAndASaveMakeNoStep) {
  load_busy_level();
  form_->check_box(12)->click();
  form_->scroll_bar(2)->setValue(15);
  // The load, the tick and the bar make three steps. Undoing the bar leaves two to undo and one to
  // redo, the counts checked after each command below.
  form_->undo();  // one step to redo, which none of these may drop
  Shown before = shown(*form_);
  std::string folder = dir_.file("folder.lvl");
  // A folder with a level file's name, so the load gets as far as trying to open it.
  std::filesystem::create_directory(folder);
  struct Case {
    const char* what;
    void (TForm1::*command)(QObject*);
    std::optional<std::string> answer;
    const char* error;  // nullptr: none
  };
  // The short file is written while this table is built, so it is in place before the first
  // command runs.
  const Case cases[] = {
      {"Load cancelled", &TForm1::BitBtn1Click, std::nullopt, nullptr},
      {"Load of a missing file", &TForm1::BitBtn1Click, dir_.file("missing.lvl"),
       "File not found."},
      {"Load of a short file", &TForm1::BitBtn1Click, dir_.write("short.lvl", Bytes(500, 1)),
       "Read beyond end of file."},
      {"Load of a folder", &TForm1::BitBtn1Click, folder, "File access denied."},
      {"Save cancelled", &TForm1::BitBtn2Click, std::nullopt, nullptr},
      {"Save", &TForm1::BitBtn2Click, dir_.file("saved.lvl"), nullptr},
      {"Save that fails", &TForm1::BitBtn2Click, dir_.file("nowhere/saved.lvl"),
       "Invalid filename."},
  };
  for (const Case& c : cases) {
    errors_.clear();
    // One answer per command: each is expected to ask once, and an answer left over would go to
    // the next case. A case without an answer queues a cancelled dialog.
    answers_.push_back(c.answer ? std::optional<QString>(QString::fromStdString(*c.answer))
                                : std::nullopt);
    (form_.get()->*c.command)(nullptr);
    EXPECT_EQ(errors_, c.error ? std::vector<QString>{c.error} : std::vector<QString>{}) << c.what;
    EXPECT_TRUE(shown(*form_) == before) << c.what;
    EXPECT_EQ(form_->history().undo_count(), 2u) << c.what;
    EXPECT_EQ(form_->history().redo_count(), 1u) << c.what;
  }
  undo();
  EXPECT_FALSE(form_->check_box(12)->isChecked()) << "the step before them is the next undone";
  // The two redos bring back the tick and then the bar at 15, so the step that was waiting for
  // redo survived all the commands.
  redo();
  redo();
  EXPECT_EQ(form_->scroll_bar(2)->value(), 15);
}

TEST_F(Editing, OnlyOneLocalLevelFileDroppedFromAFileManagerLoads) {
  level::Level dropped = busy_level();
  // Sets this level apart from busy_level() in one cell, so a match with it means that the dropped
  // file's own contents were read.
  dropped.cells[0] = 46;
  std::string file = dir_.write("dropped.lvl", [&] {
    level::LevelFile bytes = level::serialize_level(dropped);
    return Bytes(bytes.begin(), bytes.end());
  }());
  std::string short_file = dir_.write("short.lvl", Bytes(20, 0));
  std::string other = dir_.write("other.lvl", Bytes(level::kFileSize, 0));
  auto local = [](const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  };
  struct Case {
    const char* what;
    QList<QUrl> urls;  // none: the drag carries text only
    Qt::DropActions actions;
    // Whether the window accepts the drag, judged before the contents are read: the short file is
    // taken and fails only when it is loaded.
    bool taken;
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"two files", {local(file), local(other)}, Qt::CopyAction, false},
      {"a folder", {local(dir_.path().string())}, Qt::CopyAction, false},
      {"a web address", {QUrl("https://example.org/dropped.lvl")}, Qt::CopyAction, false},
      {"text only", {}, Qt::CopyAction, false},
      {"offered only as a move", {local(file)}, Qt::MoveAction, false},
      {"a short file", {local(short_file)}, Qt::CopyAction, true, "Read beyond end of file."},
      {"one level file", {local(file)}, Qt::CopyAction | Qt::MoveAction, true},
  };
  for (const Case& c : cases) {
    Shown before = shown(*form_);
    std::size_t steps = form_->history().undo_count();
    errors_.clear();
    QMimeData data;
    if (c.urls.isEmpty())
      data.setText(QString::fromStdString(file));
    else
      data.setUrls(c.urls);
    QDragEnterEvent enter(QPoint(300, 300), c.actions, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.taken) << c.what;
    if (c.taken) {
      // With a move, the source could delete the user's file once it was dropped. The last case
      // offers both actions and must still come out as a copy.
      EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << c.what << ": never a move";
    }
    // Qt delivers the drop only when the enter was taken.
    QDropEvent drop(QPointF(300, 300), c.actions, &data, Qt::NoButton, Qt::NoModifier);
    // Sent even where the enter was refused, so the drop handler's own check is tested as well.
    QApplication::sendEvent(form_.get(), &drop);
    EXPECT_EQ(drop.isAccepted(), c.taken) << c.what;
    // Gives the event loop 20 ms, so that a load put off until after the drop event has run before
    // the results are read.
    QTest::qWait(20);
    EXPECT_EQ(errors_, c.error ? std::vector<QString>{c.error} : std::vector<QString>{}) << c.what;
    if (c.taken && !c.error) {
      EXPECT_EQ(form_->level_on_screen(), dropped) << c.what;
      EXPECT_EQ(form_->history().undo_count(), steps + 1) << c.what;
      // Takes the loaded level back, so the comparison with `before` below holds for this case as
      // for the refused ones.
      undo();
    }
    expect_shows(shown(*form_), before, c.what);
  }
}

// A dropped file that is plainly no level file (neither 1003 bytes nor named .lvl) is loaded only
// when the user says so; any other file is loaded at once, as before.
TEST_F(Editing, ADroppedFileThatIsPlainlyNoLevelAsksBeforeItIsLoaded) {
  load_busy_level();
  struct Case {
    const char* name;
    std::size_t size;
    // Whether the question comes up, then which answer the user gives, then whether the file ends
    // up loaded. answer_load has no effect where nothing is asked.
    bool asked;
    bool answer_load;
    bool loaded;
  };
  // The two photo.png cases differ in the answer alone. notes.txt is accepted by the user but is
  // too short to load. chip.lvl passes by its name in spite of its size, and level.bin by its size
  // in spite of its name.
  const Case cases[] = {
      {"photo.png", 8192, true, false, false},
      {"photo.png", 8192, true, true, true},
      {"notes.txt", 500, true, true, false},
      {"chip.lvl", 16384, false, false, true},
      {"level.bin", level::kFileSize, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
    // Starts each case from the same level, whatever the case before loaded; the steps are counted
    // after this.
    form_->show_level(busy_level());
    const std::size_t steps = form_->history().undo_count();
    errors_.clear();
    std::string path = dir_.write(c.name, test_support::pattern(c.size, 9, 1));
    std::vector<QString> questions, details;
    ui::ScopedBoxShower asking([&](QMessageBox& box) {
      // Load's own error box comes through here as well. It is noted and left without a click,
      // since only the question needs an answer.
      if (box.icon() != QMessageBox::Question) {
        errors_.push_back(box.text());
        return;
      }
      questions.push_back(box.text());
      details.push_back(box.informativeText());
      for (QAbstractButton* button : box.buttons()) {
        // To load, the button labelled "Load" is clicked. To decline, the button must have another
        // label and also the reject role, so a further button of some other role would not be
        // clicked by mistake.
        if ((button->text() == "Load") == c.answer_load &&
            (c.answer_load || box.buttonRole(button) == QMessageBox::RejectRole)) {
          button->click();
          return;
        }
      }
    });
    // False only when the user declines. For notes.txt it is true although the load then fails, so
    // the result tells that the file was taken on and not that it was loaded.
    EXPECT_EQ(form_->open_dropped_level(QString::fromStdString(path)), !c.asked || c.answer_load);
    ASSERT_EQ(questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      // The message groups thousands, so 8192 is spelled out as "8,192"; the other size asked
      // about, 500, needs no comma.
      const QString size = c.size == 8192 ? "8,192" : QString::number(c.size);
      EXPECT_EQ(questions[0].toStdString(),
                (c.name + QString(" is ") + size +
                 " bytes and not named .lvl: it is probably no level file.")
                    .toStdString());
      EXPECT_EQ(details[0].toStdString(),
                c.size < level::kFileSize
                    ? "Load will refuse it: a level file has 1003 bytes."
                    : "Load takes its first 1003 bytes; Undo brings the level back.");
    }
    EXPECT_EQ(form_->history().undo_count(), steps + (c.loaded ? 1 : 0));
    // The form takes on the file's name only with its contents: a declined or failed load must not
    // leave this path as the current file.
    EXPECT_EQ(form_->level_file() == QString::fromStdString(path), c.loaded);
    // One error, for notes.txt: 500 bytes are fewer than a level needs, and the user chose to load
    // it anyway.
    EXPECT_EQ(errors_.size(), c.size < level::kFileSize && c.answer_load ? 1u : 0u);
  }
}

}  // namespace
