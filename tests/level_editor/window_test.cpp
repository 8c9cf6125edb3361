/*
 * Drives the maze editor's main window and About box with simulated drags, clicks and keys as well
 * as direct handler calls, and compares the outcome with tables of expected values. The Editor
 * fixture builds both windows anew for each of its tests, while the drag cases build one form per
 * row. Images share one numbering: indexes below kFirstPaletteImage are grid cells, and a palette
 * image's index minus that constant is its tile code. The last tests start the built program in a
 * separate process with a changed environment, to see how it ends without a display.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "level_editor/core/tiles.h"
#include "tests/ui_common/mouse.h"
#include "ui_common/image.h"
#include "ui_common/picture_button.h"
#include "ui_common/xpm.h"

namespace {

using test_support::drag;
using tilewright::kFirstPaletteImage;
using tilewright::kImageCount;
using tilewright::TAboutBox;
using tilewright::TForm1;

// The colour table every tile picture is drawn from, in index order.
const std::set<QRgb> kTileColours = {
    qRgb(255, 255, 255), qRgb(252, 243, 5),   qRgb(255, 100, 2), qRgb(221, 8, 6),
    qRgb(242, 8, 132),   qRgb(70, 0, 165),    qRgb(0, 0, 212),   qRgb(2, 171, 234),
    qRgb(31, 183, 20),   qRgb(0, 100, 17),    qRgb(86, 44, 5),   qRgb(144, 113, 58),
    qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(64, 64, 64),  qRgb(0, 0, 0),
};

// Every cell holds the code `expected` gives it (floor where it gives none) and shows that
// tile's picture; a cell without an entry, or marked kEmpty, holds floor and shows no picture.
constexpr int kEmpty = -1;
// An entry {0, 0} differs from no entry: both want code 0, but the first wants the floor picture
// and the second a null pixmap. The ASSERT macros return from this helper only, so the first wrong
// cell ends the comparison while the calling test goes on.
void expect_cells(const TForm1& form, const std::map<int, int>& expected, const std::string& what) {
  for (int k = 0; k < kFirstPaletteImage; ++k) {
    auto it = expected.find(k);
    int code = it == expected.end() ? kEmpty : it->second;
    ASSERT_EQ(form.MazeCells[static_cast<std::size_t>(k)], code == kEmpty ? 0 : code)
        << what << ": code of cell " << k;
    const QPixmap& shown = form.image(k)->picture();
    if (code == kEmpty) {
      ASSERT_TRUE(shown.isNull()) << what << ": cell " << k << " shows a picture";
    } else {
      // Comparing as QImage compares pixels, so it does not matter whether the cell shares the
      // palette's pixmap or holds a copy.
      ASSERT_EQ(shown.toImage(), form.image(kFirstPaletteImage + code)->picture().toImage())
          << what << ": picture of cell " << k;
    }
  }
}

// The main window and its About box, started as the program starts them.
class Editor : public ::testing::Test {
 protected:
  // The form is given its About box before anything can click the About button. A failed ASSERT
  // here keeps the test body from running, so the tests can count on a window that is on the
  // screen.
  void SetUp() override {
    form_.set_about_box(&about_);
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }

  // A control of the main window, or with `in` given, of the About box.
  template <class T = QWidget>
  T* named(const char* name, QWidget* in = nullptr) {
    // findChild searches the whole tree below its root and gives null when no child has both the
    // name and the type T. The EXPECT records that but does not stop the test, so the null reaches
    // the caller.
    T* found = (in ? in : &form_)->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  ui::Image* cell(int k) { return form_.image(k); }
  ui::Image* tile(int code) { return form_.image(kFirstPaletteImage + code); }

  // Members are destroyed in reverse order, so about_ goes before form_. The form must therefore
  // not touch the box it was given in SetUp while it is itself being destroyed.
  TForm1 form_;
  TAboutBox about_;
};

TEST_F(Editor, StartsWithEmptyCellsClearBoxesAndBarsAtZero) {
  expect_cells(form_, {}, "at start");
  for (int n = 1; n <= 40; ++n)
    EXPECT_FALSE(form_.check_box(n)->isChecked()) << n;
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(form_.scroll_bar(n)->value(), 0) << n;
  EXPECT_FALSE(about_.isVisible());
}

// Each case starts from a fresh window, runs its preparing drags, then the drag under test.
TEST(EditorDrag, DropsCopyPictureAndCodeAndOnlyGridCellsTakeThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> before;
    const char* from;
    const char* to;
    // An empty map, as in most of the refused rows, means that the grid is still as at start. The
    // entry {40, kEmpty} shows that emptiness is copied too: cell 40 first gets tile 60, then the
    // drop of the empty cell 0 sets it back to code 0 with no picture.
    std::map<int, int> expected;  // cell -> code; every other cell as at start
  };
  // The number in an image's name is its index plus 33. Image73 is thus cell 40, and Image1085 is
  // index 1052, which is palette tile 60 because the palette starts at index 992.
  const std::vector<Case> cases = {
      {"palette tile 60 onto cell 40", {}, "Image1085", "Image73", {{40, 60}}},
      {"cell 40 onto cell 0 copies and keeps the source",
       {{"Image1085", "Image73"}},
       "Image73",
       "Image33",
       {{40, 60}, {0, 60}}},
      {"a cell onto itself", {{"Image1085", "Image73"}}, "Image73", "Image73", {{40, 60}}},
      {"an empty cell right after start",
       {{"Image1085", "Image73"}},
       "Image33",
       "Image73",
       {{40, kEmpty}}},
      {"the last tile onto the last cell", {}, "Image1088", "Image1024", {{991, 63}}},
      {"the floor tile onto the first cell", {}, "Image1025", "Image33", {{0, 0}}},
      {"refused: onto a palette tile", {}, "Image1085", "Image1026", {}},
      {"refused: a cell onto a palette tile",
       {{"Image1085", "Image73"}},
       "Image73",
       "Image1025",
       {{40, 60}}},
      {"refused: onto the wall bar", {}, "Image1085", "Shape1", {}},
      {"refused: onto a check box", {}, "Image1085", "CheckBox12", {}},
      {"refused: onto a label", {}, "Image1085", "Label3", {}},
      {"refused: onto a scroll bar", {}, "Image1085", "ScrollBar3", {}},
      {"refused: onto a button", {}, "Image1085", "BitBtn2", {}},
  };
  for (const Case& c : cases) {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto find = [&](const char* name) { return form.findChild<QWidget*>(name); };
    for (auto [from, to] : c.before)
      drag(find(from), find(to));
    // The names come from the table, so a misspelt one has to stop the test before drag is handed
    // a null widget.
    ASSERT_NE(find(c.from), nullptr) << c.from;
    ASSERT_NE(find(c.to), nullptr) << c.to;
    drag(find(c.from), find(c.to));
    expect_cells(form, c.expected, c.what);
    // Taken or refused, a drop must not empty the palette: each tile still needs a picture to be
    // dragged again.
    for (int t = 0; t < level::kTileCount; ++t) {
      ASSERT_FALSE(form.image(kFirstPaletteImage + t)->picture().isNull()) << c.what << t;
    }
  }
}

// Whether the screen shows every cell as the window holds it: its picture, or the window's
// background for none. Waits a little for the window to repaint.
bool screen_shows_cells(TForm1& form) {
  // Kept as a lambda so that qWaitFor can call it repeatedly until it returns true or 2000 ms have
  // passed. Each call takes a new screenshot, which gives a pending repaint time to arrive.
  auto matches = [&form] {
    // The 992 cells lie edge to edge in 31 rows of 32, each 16 pixels square, which gives 512 by
    // 496 pixels starting at cell 0. Grabbing the screen shows what was really painted, where
    // asking the widgets would show only what they hold.
    QPoint origin = form.image(0)->mapToGlobal(QPoint(0, 0));
    QImage shot = form.screen()
                      ->grabWindow(0, origin.x(), origin.y(), 512, 496)
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    // QImages of different formats do not compare equal, so the screenshot, the background and the
    // pictures are all brought to RGB32.
    QImage background(16, 16, QImage::Format_RGB32);
    background.fill(form.palette().window().color());
    for (int k = 0; k < kFirstPaletteImage; ++k) {
      const QPixmap& picture = form.image(k)->picture();
      QImage expected =
          picture.isNull() ? background : picture.toImage().convertToFormat(QImage::Format_RGB32);
      // Cell k lies in column k % 32 and row k / 32. Cell 40 is in column 8 of row 1, so its
      // square starts at (128, 16) within the screenshot.
      if (shot.copy(16 * (k % 32), 16 * (k / 32), 16, 16) != expected)
        return false;
    }
    return true;
  };
  return QTest::qWaitFor(matches, 2000);
}

TEST_F(Editor, ScreenFollowsLoadClearAndDrop) {
  ASSERT_TRUE(screen_shows_cells(form_)) << "at start";
  level::Level level;
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    // Stepping by 11 modulo 64 gives 64 cells in a row 64 different codes, so a cell painted with
    // its neighbour's picture would be noticed. Cell 40 gets 440 % 64 = 56, which the later drop
    // of tile 60 visibly changes.
    level.cells[k] = static_cast<level::TileCode>((k * 11) % 64);
  }
  form_.show_level(level);  // what Load does with the bytes it has read
  EXPECT_TRUE(screen_shows_cells(form_)) << "after a Load";
  drag(tile(60), cell(40));
  EXPECT_TRUE(screen_shows_cells(form_)) << "after a drop";
  form_.BitBtn3Click(nullptr);
  EXPECT_TRUE(screen_shows_cells(form_)) << "after Clear";
  // Clear leaves the floor picture in cell 0, whereas a fresh window shows no picture there.
  EXPECT_EQ(cell(0)->picture().toImage(), tile(0)->picture().toImage());
}

TEST_F(Editor, DropHandlerMapsImageIndexesAtBothEnds) {
  struct Case {
    int from;
    int to;
    int code;  // what MazeCells[to] holds afterwards, and whose tile picture it shows
  };
  // The rows share one window and depend on their order. The second row copies the 63 that the
  // first put into cell 0, and the last copies the wall that the fourth put into cell 991.
  const Case cases[] = {
      {kFirstPaletteImage + 63, 0, 63},  // last tile, first cell
      {0, 991, 63},                      // first cell onto last cell: the cell's code
      {kFirstPaletteImage + 0, 0, 0},    // floor tile
      {kFirstPaletteImage + 2, 991, 2},  // wall
      {991, 500, 2},
  };
  for (const Case& c : cases) {
    // The handler takes the target first and the source second, the other way round from drag.
    form_.Image1DragDrop(form_.image(c.to), form_.image(c.from));
    EXPECT_EQ(form_.MazeCells[static_cast<std::size_t>(c.to)], c.code) << c.from << "->" << c.to;
    EXPECT_EQ(cell(c.to)->picture().toImage(), tile(c.code)->picture().toImage())
        << c.from << "->" << c.to;
  }
  // Only grid cells take a drop, and only the window's own images are sources.
  std::array<level::TileCode, level::kCellCount> before = form_.MazeCells;
  // This image has no parent and is not one of the form's own, so dropping it on cell 7 must
  // change neither the code nor the picture.
  ui::Image stranger(nullptr);
  form_.Image1DragDrop(tile(5), cell(0));
  form_.Image1DragDrop(cell(7), &stranger);
  // Comparing the whole array also catches a write to a cell that was not involved, for example
  // through an index worked out from the palette tile used as a target.
  EXPECT_EQ(form_.MazeCells, before);
  EXPECT_TRUE(cell(7)->picture().isNull());

  // Starts false so that a handler which leaves it untouched fails. The stranger is accepted here
  // although its drop was ignored above: hovering asks only about the target, and the source is
  // judged at the drop.
  bool accept = false;
  form_.Image1DragOver(cell(3), &stranger, accept);
  EXPECT_TRUE(accept) << "a grid cell accepts whatever the source";
}

TEST_F(Editor, ImageIndexFollowsCreationOrderAndNames) {
  struct Case {
    int index;
    const char* name;
    QRect geometry;
  };
  // Positions follow from the index in steps of 16 from (8, 24): index 40 is in column 8 of row 1,
  // so x = 8 + 8 * 16 = 136 and y = 24 + 16 = 40. The grid ends at y = 520, and the two palette
  // rows start 16 pixels below that, at 536.
  const Case cases[] = {
      {0, "Image33", {8, 24, 16, 16}},         {31, "Image64", {504, 24, 16, 16}},
      {32, "Image65", {8, 40, 16, 16}},        {40, "Image73", {136, 40, 16, 16}},
      {991, "Image1024", {504, 504, 16, 16}},  {992, "Image1025", {8, 536, 16, 16}},
      {1023, "Image1056", {504, 536, 16, 16}}, {1024, "Image1057", {8, 552, 16, 16}},
      {1055, "Image1088", {504, 552, 16, 16}},
  };
  for (const Case& c : cases) {
    ui::Image* image = form_.image(c.index);
    ASSERT_NE(image, nullptr) << c.index;
    EXPECT_EQ(image->objectName(), c.name);
    EXPECT_EQ(image->geometry(), c.geometry) << c.name;
    EXPECT_EQ(form_.image_index(image), c.index);
    EXPECT_TRUE(image->drag_automatic()) << c.name;
  }
  // Indexes just outside either end give null, and a widget that is no image gives -1, so both
  // directions of the mapping have an answer for input they cannot map.
  EXPECT_EQ(form_.image(kImageCount), nullptr);
  EXPECT_EQ(form_.image(-1), nullptr);
  EXPECT_EQ(form_.image_index(named("Shape1")), -1);
  // The images come first among the window's children, in index order.
  QObjectList children = form_.children();
  // children() lists widgets in the order they were added, so a control created ahead of the
  // images would shift them and fail at the first index.
  for (int i = 0; i < kImageCount; ++i) {
    ASSERT_EQ(children[i], form_.image(i)) << "child " << i;
  }
}

// The focusable controls in the order Tab visits them, starting from the window.
std::vector<QWidget*> tab_sequence(QWidget& window) {
  std::vector<QWidget*> sequence;
  // The focus chain is a ring through the window and its widgets, so the walk ends when it comes
  // back to the window.
  for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
    // Widgets that Tab passes over are in the ring too. Those without tab focus, disabled or
    // hidden are left out, so that an index in the result is a true tab position.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&window)) {
      sequence.push_back(w);
    }
  }
  return sequence;
}

TEST_F(Editor, ControlsSitNamedCaptionedAndHintedAsLaidOut) {
  struct Case {
    const char* name;
    QRect geometry;
    const char* caption;  // a check box's or label's text; nullptr for none
    const char* hint;
    int tab_order;  // -1: not a tab stop
  };
  // Tab order does not simply follow the numbers in the names. Check boxes 1 to 9 take positions 0
  // to 8, the scroll bars 9 to 12 and the buttons 13 to 16, and from CheckBox10 on the position is
  // the number plus 7, as in CheckBox40 at 47. Nor does it follow the layout: ScrollBar3 sits
  // above ScrollBar2 but comes after it.
  const Case cases[] = {
      {"Shape1", {8, 8, 512, 16}, nullptr, "Top Wall", -1},
      {"Image73", {136, 40, 16, 16}, nullptr, "", -1},
      {"Image1025", {8, 536, 16, 16}, nullptr, "Floor", -1},
      {"Image1038", {216, 536, 16, 16}, nullptr, "Door", -1},
      {"Image1039", {232, 536, 16, 16}, nullptr, "Door", -1},
      {"Image1085", {456, 552, 16, 16}, nullptr, "Put Dragon On Lower Left Of 2x2 Area", -1},
      {"Image1088", {504, 552, 16, 16}, nullptr, "Field Hub", -1},
      {"CheckBox1", {544, 442, 161, 17}, "Stun Level", "", 0},
      {"CheckBox9", {544, 426, 161, 17}, "Off Screen", "", 8},
      {"CheckBox8", {544, 138, 137, 17}, "Moving Exit", "", 7},
      {"CheckBox10", {544, 490, 33, 17}, "07", "", 17},
      {"CheckBox12", {624, 490, 41, 17}, "05", "", 19},
      {"CheckBox17", {824, 490, 41, 17}, "00", "", 24},
      {"CheckBox18", {680, 10, 209, 17}, "Odd Attack Angle Deaths", "", 25},
      {"CheckBox19", {680, 26, 209, 17}, "Odd Attack Angle Aux Grunts", "", 26},
      {"CheckBox25", {544, 10, 129, 17}, "Fast Deaths", "", 32},
      {"CheckBox33", {544, 362, 161, 17}, "Deletable Walls 2", "", 40},
      {"CheckBox36", {544, 202, 161, 17}, "Add 4 Random Foods", "", 43},
      {"CheckBox40", {544, 314, 161, 17}, "Local Traps", "", 47},
      {"Label3", {728, 148, 161, 13}, "Wall Pattern", "", -1},
      {"Label4", {728, 212, 161, 13}, "Wall Color", "", -1},
      {"Label1", {728, 276, 161, 13}, "Floor Pattern", "", -1},
      {"Label2", {728, 340, 161, 13}, "Floor Color", "", -1},
      {"ScrollBar1", {730, 172, 159, 17}, nullptr, "16 Position", 9},
      {"ScrollBar3", {730, 236, 159, 17}, nullptr, "16 Position", 11},
      {"ScrollBar2", {730, 300, 159, 17}, nullptr, "16 Position", 10},
      {"ScrollBar4", {730, 364, 159, 17}, nullptr, "16 Position", 12},
      {"BitBtn1", {592, 536, 32, 32}, nullptr, "Load", 13},
      {"BitBtn2", {656, 536, 32, 32}, nullptr, "Save", 14},
      {"BitBtn3", {720, 536, 32, 32}, nullptr, "Clear", 15},
      {"BitBtn4", {784, 536, 32, 32}, nullptr, "About", 16},
  };
  std::vector<QWidget*> tabs = tab_sequence(form_);
  // The table is a sample of the controls, so this total is what notices a tab stop gained or lost
  // among those it leaves out.
  EXPECT_EQ(tabs.size(), 48u) << "40 check boxes, 4 scroll bars, 4 buttons";
  for (const Case& c : cases) {
    QWidget* w = named(c.name);
    // named has already recorded the failure, and skipping the row lets the remaining ones still
    // be checked.
    if (!w)
      continue;
    EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    EXPECT_EQ(w->toolTip(), c.hint) << c.name;
    if (c.caption) {
      // A row with a caption must name a QCheckBox or a QLabel, the two types whose text is read
      // here.
      QString text = qobject_cast<QCheckBox*>(w) ? qobject_cast<QCheckBox*>(w)->text()
                                                 : qobject_cast<QLabel*>(w)->text();
      EXPECT_EQ(text, c.caption) << c.name;
    }
    // A row with -1 passes only if the control is absent from the walk, so an image or label that
    // gained tab focus would fail.
    auto at = std::find(tabs.begin(), tabs.end(), w);
    int position = at == tabs.end() ? -1 : static_cast<int>(at - tabs.begin());
    EXPECT_EQ(position, c.tab_order) << c.name;
  }
}

TEST_F(Editor, WindowHasItsCaptionPlaceAndRoomForEveryControl) {
  EXPECT_EQ(form_.windowTitle(), "Dunmarrow Maze Editor");
  EXPECT_EQ(form_.size(), QSize(898, 574));
  EXPECT_EQ(form_.pos(), QPoint(23, 24));
  // Limited to direct children because geometry() is relative to the parent: a widget nested
  // deeper could not be compared with the form's rectangle.
  for (QWidget* child : form_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(form_.rect().contains(child->geometry())) << child->objectName().toStdString();
  }
  // The ink of each caption fits the space its control leaves for text, so nothing is cut off.
  for (int n = 1; n <= 40; ++n) {
    QCheckBox* box = form_.check_box(n);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The room beside the indicator depends on the style in use, so the style is asked for it
    // instead of subtracting a fixed width.
    QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // tightBoundingRect measures the drawn pixels. The advance width would add blank space after
    // the last letter and could fail a caption that is not cut off.
    EXPECT_LE(box->fontMetrics().tightBoundingRect(box->text()).right(), room.width())
        << box->objectName().toStdString();
    EXPECT_LE(box->fontMetrics().height(), box->height()) << box->objectName().toStdString();
  }
  for (QLabel* label : form_.findChildren<QLabel*>()) {
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    // alignment() carries vertical flags as well, and the mask removes them before the comparison.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }
}

TEST_F(Editor, ScrollBarsRunFrom0To15InSteps1And5) {
  for (int n = 1; n <= 4; ++n) {
    QScrollBar* bar = form_.scroll_bar(n);
    EXPECT_EQ(bar->objectName(), QString("ScrollBar%1").arg(n));
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 15);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 5);
    // Four page steps of 5 from 0 would reach 20, so the fourth has to be held at 15. The single
    // step back then gives 14, which shows that no excess was stored.
    for (int i = 0; i < 4; ++i)
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 15) << "a trough click never passes 15";
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar->value(), 14);
  }
}

TEST_F(Editor, ButtonsShowTheirGlyphsInBothStates) {
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"}) {
    auto* button = named<ui::PictureButton>(name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty()) << name;
    QImage normal = button->glyph().toImage();
    // The same accessor is read in both states: once the button is disabled, glyph() has to give a
    // different picture of the same size.
    button->setEnabled(false);
    QImage disabled = button->glyph().toImage();
    button->setEnabled(true);
    EXPECT_EQ(normal.size(), QSize(16, 16)) << name;
    EXPECT_EQ(disabled.size(), QSize(16, 16)) << name;
    EXPECT_NE(normal, disabled) << name;
  }
}

TEST_F(Editor, SixtyFourDistinctTilesOf16By16InTheTileColours) {
  std::set<std::vector<QRgb>> seen;
  for (int t = 0; t < level::kTileCount; ++t) {
    QImage picture = tile(t)->picture().toImage();
    ASSERT_EQ(picture.size(), QSize(16, 16)) << "tile " << t;
    // QImage has no ordering, so the 256 pixels are gathered row by row in a vector, which the set
    // can sort and compare.
    std::vector<QRgb> pixels;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        QRgb pixel = picture.pixel(x, y);
        EXPECT_EQ(qAlpha(pixel), 255) << "tile " << t << " at " << x << "," << y;
        // The values in kTileColours have alpha 255, so alpha is filled in before the lookup.
        // Transparency is thus judged by the check above alone, and this one looks at the colour.
        EXPECT_TRUE(kTileColours.count(pixel | 0xFF000000u))
            << "tile " << t << " at " << x << "," << y << ": " << std::hex << pixel;
        pixels.push_back(pixel);
      }
    }
    EXPECT_TRUE(seen.insert(pixels).second) << "tile " << t << " repeats an earlier one";
  }
  // Spot checks of what the pictures must show.
  EXPECT_EQ(tile(0)->picture().toImage().pixel(7, 7), qRgb(255, 255, 255)) << "floor: white";
  EXPECT_EQ(tile(2)->picture().toImage().pixel(7, 7), qRgb(0, 0, 0)) << "wall: black";
}

TEST(Pictures, QuickReaderAgreesWithQtOnEveryPicture) {
  QDir folder(QString(DUNMARROW_SOURCE_DIR) + "/level_editor/pictures");
  QStringList names = folder.entryList({"*.xpm"});
  // The lower bound keeps the loop from passing on an empty or wrong folder. Pictures beyond the
  // 73 are welcome and are checked like the rest.
  EXPECT_GE(names.size(), 73) << "64 tiles, 8 glyphs and the archer";
  for (const QString& name : names) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QByteArray text = file.readAll();
    QImage quick = ui::read_simple_xpm(text);
    // Null has to fail on its own: if both readers refused a file, two null images would compare
    // equal below.
    ASSERT_FALSE(quick.isNull()) << name.toStdString() << " is not of the quick form";
    // The two readers may choose different formats, so both results go to ARGB32, which also keeps
    // any transparency in the comparison.
    EXPECT_EQ(quick.convertToFormat(QImage::Format_ARGB32),
              QImage::fromData(text, "XPM").convertToFormat(QImage::Format_ARGB32))
        << name.toStdString();
  }
}

TEST_F(Editor, AboutBoxIsOneModelessBoxThatEnterHides) {
  auto* about = named<QPushButton>("BitBtn4");
  about->click();
  about->click();
  EXPECT_TRUE(about_.isVisible());
  int shown = 0;
  // Looks through the application's top-level windows instead of asking about_ alone, so a second
  // box made by the second click would be counted.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TAboutBox*>(w) && w->isVisible())
      ++shown;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(about_.isModal());

  // The main window goes on working while the box is open.
  drag(tile(60), cell(40));
  EXPECT_EQ(form_.MazeCells[40], 60);
  form_.check_box(12)->click();
  EXPECT_TRUE(form_.check_box(12)->isChecked());

  EXPECT_EQ(about_.focusWidget(), named("OKButton", &about_)) << "OK holds the focus";
  // The key is sent to the box and not to the button, so it is the box that has to turn Enter into
  // a press of its default button.
  QTest::keyClick(&about_, Qt::Key_Return);
  EXPECT_FALSE(about_.isVisible()) << "Enter presses OK, which hides the box";

  about->click();
  EXPECT_TRUE(about_.isVisible()) << "the same box comes back";
  // Closing may only hide the box: it is a member of the fixture, and the next click has to bring
  // it back.
  about_.close();  // the frame's close command
  EXPECT_FALSE(about_.isVisible());
  about->click();
  named<QPushButton>("OKButton", &about_)->click();
  EXPECT_FALSE(about_.isVisible());
}

TEST_F(Editor, AboutBoxLayout) {
  form_.BitBtn4Click(nullptr);
  EXPECT_EQ(about_.windowTitle(), "About");
  EXPECT_EQ(about_.size(), QSize(361, 412));
  EXPECT_EQ(about_.minimumSize(), about_.maximumSize()) << "a dialog frame does not resize";
  EXPECT_FALSE(about_.windowFlags() & Qt::WindowMinMaxButtonsHint);

  QWidget* panel = named("Panel1", &about_);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->geometry(), QRect(8, 8, 345, 345));

  struct Label {
    const char* name;
    int top;
  };
  std::set<QString> credits;
  for (Label l : {Label{"Label1", 8},
                  {"Label6", 28},
                  {"Label2", 56},
                  {"Label3", 72},
                  {"Label4", 304},
                  {"Label5", 320}}) {
    auto* label = named<QLabel>(l.name, &about_);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), panel) << l.name;
    EXPECT_EQ(label->y(), l.top) << l.name;
    // Label positions are relative to the panel, so they are compared with its rect(), not with
    // its geometry() in the box. The panel is 345 wide with its centre at 172; a label of even
    // width has no middle pixel, hence the tolerance of 1.
    EXPECT_LE(std::abs(label->geometry().center().x() - panel->rect().center().x()), 1)
        << l.name << " is centred";
    EXPECT_GE(label->width(), label->sizeHint().width()) << l.name;
    // right() is the last pixel inside the label, so it may be at most 342 here, which leaves
    // columns 343 and 344 free.
    EXPECT_LE(label->geometry().right(), panel->width() - 3) << l.name << " clears the bevels";
    // Label1 is compared with its exact text below. The others go into a set, where a repeated
    // line would bring the size under 5.
    if (std::string(l.name) != "Label1")
      credits.insert(label->text());
  }
  EXPECT_EQ(named<QLabel>("Label1", &about_)->text(), "Dunmarrow Maze Editor v1.06");
  EXPECT_EQ(credits.size(), 5u) << "five different credit lines";
  EXPECT_FALSE(credits.count(""));

  auto* icon = named<ui::Image>("ProgramIcon", &about_);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->geometry(), QRect(72, 96, 201, 201));
  EXPECT_EQ(icon->picture().size(), QSize(200, 200));
  QImage archer = icon->picture().toImage();
  std::set<QRgb> colours;
  // The set reduces 40000 pixels to their distinct colours, so a stray colour is reported once and
  // not for each pixel that has it.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x)
      colours.insert(archer.pixel(x, y) | 0xFF000000u);
  }
  for (QRgb c : colours)
    EXPECT_TRUE(kTileColours.count(c)) << std::hex << c;

  auto* ok = named<QPushButton>("OKButton", &about_);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->parentWidget(), &about_);
  EXPECT_EQ(ok->geometry(), QRect(143, 370, 77, 27));
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_FALSE(ok->icon().isNull());
  EXPECT_TRUE(ok->isDefault());
}

TEST_F(Editor, ClosingTheMainWindowEndsTheProgramWithTheAboutBoxOpen) {
  // Noted inside the callback, because the box's state after the loop has ended would not show
  // whether it was open when the main window closed.
  bool about_open = false;
  // A timer of 0 ms fires once exec() below is running. Closing the window before that would come
  // too early to end the loop.
  QTimer::singleShot(0, [&] {
    form_.BitBtn4Click(nullptr);
    about_open = about_.isVisible();
    form_.close();
  });
  // Turns a hang into a failure: if closing the window does not end the loop, exit(2) does so
  // after 10 seconds and exec() returns 2 where 0 is expected.
  QTimer stuck;
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  stuck.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0) << "the open About box kept the program running";
  EXPECT_TRUE(about_open);
}

// Runs a program with the given environment changes (unlike test_support::run_program, which
// feeds standard input and keeps standard output), and gives its exit code and
// standard error; -1 when it had not ended after 30 seconds, -2 when it crashed, -3 when it
// could not be started.
struct StartRun {
  int exit_code;
  QString errors;
};

StartRun run_with_environment(const QString& program, const QStringList& arguments,
                              const std::map<QString, QString>& set, const QStringList& unset) {
  // The changes go into a copy, so the test process keeps its own environment. Removals come
  // before insertions, so a name given in both lists ends up set.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& name : unset)
    environment.remove(name);
  for (auto& [name, value] : set)
    environment.insert(name, value);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForStarted())
    return {-3, process.errorString()};
  if (!process.waitForFinished(30000)) {
    // The second wait lets the killed process end before the QProcess object is destroyed. What it
    // had written is dropped, so errors is empty in this case.
    process.kill();
    process.waitForFinished();
    return {-1, {}};
  }
  // An exit code has a meaning only after a normal exit, so the exit status is looked at first.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
          QString::fromLocal8Bit(process.readAllStandardError())};
}

QString built(const char* program) {
  // The folder is read from the environment at run time. With DUNMARROW_BIN unset the path would
  // be "/TILEWRIGHT", and the start would normally fail with -3.
  return qEnvironmentVariable("DUNMARROW_BIN") + "/" + program;
}

TEST(ProgramStart, WithoutADisplayOneLineAndExitCode1) {
  // xcb is forced because an offscreen platform inherited from the test run would start without
  // any display.
  StartRun run = run_with_environment(built("TILEWRIGHT"), {}, {{"QT_QPA_PLATFORM", "xcb"}},
                                      {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(run.exit_code, 1) << run.errors.toStdString();
  // Exactly one line break means that the program's own message stands alone, with no diagnostics
  // from Qt beside it.
  EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.startsWith("Tilewright: ")) << run.errors.toStdString();
}

// Qt still reads its own options when a level file is named too: -platform xcb wins over the
// offscreen platform of the environment, and without a display the program ends at once.
TEST(ProgramStart, QtOptionsStillWorkBesideALevelFile) {
  StartRun run =
      run_with_environment(built("TILEWRIGHT"), {"-platform", "xcb", "missing.lvl", "more"},
                           {{"QT_QPA_PLATFORM", "offscreen"}}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(run.exit_code, 1) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.startsWith("Tilewright: ")) << run.errors.toStdString();
}

TEST(ProgramStart, RunScriptSaysWhyWithoutADisplay) {
  // QT_QPA_PLATFORM is removed along with the display variables, so the script does not inherit a
  // platform that works without a display.
  StartRun run = run_with_environment(
      "bash", {QString(DUNMARROW_SOURCE_DIR) + "/scripts/run-editor.sh", built("TILEWRIGHT")}, {},
      {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_NE(run.exit_code, 0);
  // -1 also differs from 0, so a script that hung for 30 seconds would satisfy the line above and
  // needs this separate check.
  EXPECT_NE(run.exit_code, -1) << "it must not wait for a display";
  EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
}

}  // namespace
