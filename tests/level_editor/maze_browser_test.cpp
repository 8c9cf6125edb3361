// The maze browser on the offscreen platform, on the sample ROM set made at build time: its
// thumbnails, a choice loaded into the main window exactly and undone, mazes in 5A/5B with and
// without their pair, failed opens that leave both windows as they were, the level on screen
// stored in a new 10A/10B or refused with nothing written; and the command line.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "level_editor/Grid.h"
#include "level_editor/LevelInfo.h"
#include "level_editor/MazeBrowser.h"
#include "level_editor/command_line.h"
#include "level_editor/core/tile_pictures.h"
#include "maze_builder/chip_make.h"
#include "maze_builder/maze_rom_image.h"
#include "maze_packer/maze_encoder.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/zip_archive.h"
#include "tests/level_editor/window_user.h"
#include "tests/rom_common/zip_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_set.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"
#include "ui_common/image.h"

namespace {

using test_support::Bytes;
using tilewright::kFirstPaletteImage;
using tilewright::MazeBrowser;
using tilewright::TForm1;

QString sample(const char* name) {
  return QString(DUNMARROW_SAMPLES) + "/" + name;
}

// Built on the first call and then shared by the tests of this program, which is why it is handed
// out as const. A build that fails has no value, so value() would end the test there.
const tools::SampleSet& sample_set() {
  static const tools::SampleSet set = tools::build_sample_set().value();
  return set;
}

// A maze drawn at the editor's full size, 16 pixels a cell under the black wall bar, then
// reduced to every fourth pixel from the third on, as CHIP_CHECK's contact sheet draws it: what
// a thumbnail must show, made without the browser's drawing.
QImage expected_thumbnail(const level::Cells& cells) {
  QImage full(512, 512, QImage::Format_RGB32);
  const level::TilePalette& palette = level::tile_palette();
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      // Row 0 of the picture is the wall bar, which has no cells in the level, so picture row 1 is
      // cell row 0. That is why 32 picture rows need just the 31 rows of cells.
      int row = y / 16;
      if (row == 0) {
        full.setPixel(x, y, qRgb(0, 0, 0));
        continue;
      }
      level::TileCode code = cells[(row - 1) * 32 + x / 16];
      // A tile picture is 16 by 16 palette indexes, row after row. For x = 40, y = 20 the cell is
      // number 2 and the index is 4 * 16 + 8 = 72.
      const level::Colour& c = palette[level::tile_picture(code)[(y % 16) * 16 + x % 16]];
      full.setPixel(x, y, qRgb(c.red, c.green, c.blue));
    }
  }
  // Four by four pixels are left of each cell, taken at offsets 2, 6, 10 and 14. The wall bar
  // shrinks to thumbnail rows 0 to 3, since row 3 samples y = 14 and row 4 samples y = 18.
  QImage small(128, 128, QImage::Format_RGB32);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x)
      small.setPixel(x, y, full.pixel(4 * x + 2, 4 * y + 2));
  }
  return small;
}

// What the main window shows: the level read back from its controls, and each cell's picture
// as the palette tile it is shared from (-1 for none, -2 for a picture that is no tile's).
struct Shown {
  level::Level level;
  // Kept beside the level because a cell can hold the right code and still show the wrong picture;
  // comparing two Shown values catches both.
  std::vector<int> pictures;
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown shown(const TForm1& form) {
  return {form.level_on_screen(), tilewright_test::cell_pictures(form)};
}

// The main window shows `level` as Load shows a level file: header bytes 0 to 6 in the
// controls, every cell with its code and its tile's picture.
void expect_shows(const TForm1& form, const level::Level& level, const std::string& what) {
  Shown now = shown(form);
  for (std::size_t i = 0; i < level::kHeaderSize; ++i) {
    // The controls carry header bytes 0 to 6, so bytes 7 to 10 read back as 0 whatever the level
    // given had there.
    EXPECT_EQ(now.level.header.bytes[i], i < 7 ? level.header.bytes[i] : 0)
        << what << ": header byte " << i;
  }
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    // ASSERT stops at the first wrong cell instead of reporting up to 992 of them. It leaves this
    // helper and not the test that called it, so the caller goes on.
    ASSERT_EQ(now.level.cells[k], level.cells[k]) << what << ": cell " << k;
    // A tile's number is its code, so the two can be compared directly; -1 and -2 match no code
    // and fail here.
    ASSERT_EQ(now.pictures[k], level.cells[k]) << what << ": picture of cell " << k;
  }
}

// The items' captions and the maze numbers they load, for "nothing changed" checks.
std::vector<QString> captions(const MazeBrowser& browser) {
  std::vector<QString> texts;
  for (int i = 0; i < browser.thumbnails()->count(); ++i)
    texts.push_back(browser.thumbnails()->item(i)->text());
  return texts;
}

QImage thumbnail(const MazeBrowser& browser, int maze) {
  // Maze n is item n - 1: mazes count from 1, list rows from 0.
  QListWidgetItem* item = browser.thumbnails()->item(maze - 1);
  // The conversion matters for the comparison: QImage's == also compares the format, and the
  // expected pictures are Format_RGB32.
  return qvariant_cast<QPixmap>(item->data(Qt::DecorationRole))
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// What the slot store's one question offered when it opened.
struct QuestionSeen {
  bool shown = false;
  QString folder;
  QStringList names;
  QString replaced;
};

// Answers the slot store's question when it opens: the folder and the four names typed in, then
// Save; an empty folder answers Cancel.
void answer_slot_question(QuestionSeen& seen, const QString& folder, const QStringList& names) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, folder, names] {
    auto* question =
        qobject_cast<tilewright::SlotStoreQuestion*>(QApplication::activeModalWidget());
    if (!question)
      return;
    timer->stop();
    timer->deleteLater();
    seen.shown = true;
    seen.folder = question->folder_box()->text();
    for (int i = 0; i < 4; ++i)
      seen.names << question->name_box(i)->text();
    if (folder.isEmpty()) {
      question->reject();
      return;
    }
    question->folder_box()->setText(folder);
    for (int i = 0; i < 4; ++i)
      question->name_box(i)->setText(names[i]);
    seen.replaced = question->replaced_text();
    question->accept();
  });
  timer->start();
}

// Gives each test a new main window with its own maze browser, a folder for files and a scripted
// user who answers the file dialogs and records their titles and the error texts. A test fills
// answers_ first, then acts through keys, clicks or direct calls, and last looks at titles_,
// errors_ and both windows. titles_ and errors_ pile up over a test, so one with several parts
// clears them or counts on from what is there.
class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    form_.activateWindow();
    // Shortcuts such as Ctrl+M go to the active window, so no key may be sent before this. A
    // failed ASSERT in SetUp also keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }

  MazeBrowser& browser() { return form_.maze_browser(); }

  // Ctrl+M in the main window, the dialogs answered in turn (nothing: a cancel).
  void press_ctrl_m(std::vector<std::optional<QString>> answers) {
    // Must come before the key: the dialogs open while keyClick runs, and by the time it returns
    // they have used up the answers.
    answers_ = std::move(answers);
    QTest::keyClick(&form_, Qt::Key_M, Qt::ControlModifier);
  }

  // A ROM set of four images as CHIP_MAKE writes it: the sample 10A/10B with mazes 1 to n
  // pointing at 5A/5B slots 0 to n - 1, which hold these levels.
  QStringList chip_make_set(const std::vector<level::Level>& levels) {
    // Slot numbers follow the order of the levels, so levels[k] becomes maze k + 1 in slot k.
    maze_builder::MazeRomImage image;
    for (std::size_t slot = 0; slot < levels.size(); ++slot)
      maze_builder::place_level(image, slot, level::serialize_level(levels[slot]));
    maze_builder::ChipImages maze_chips = maze_builder::maze_chip_files(image);
    Bytes a10, b10;
    // The patch works on a copy, so the shared sample set stays as it is for the tests that
    // follow. The patched pair is then split into its two chips.
    rom::write_rom_pair(
        maze_builder::copy_with_directory_patch(sample_set().program, levels.size()), a10, b10);
    // In the order in which the browser asks for the images: 10A, 10B, 5A, 5B. Tests pick from the
    // list by that position.
    return {QString::fromStdString(dir_.write("new10A", a10)),
            QString::fromStdString(dir_.write("new10B", b10)),
            QString::fromStdString(dir_.write("5A", maze_chips.a)),
            QString::fromStdString(dir_.write("5B", maze_chips.b))};
  }

  // Declared before the window, so it is destroyed after it.
  test_support::TempDir dir_;
  TForm1 form_;
  tilewright_test::ScriptedUser user_;
  // These references bind to members of user_ and so have to be declared after it. Assigning to
  // answers_ replaces the contents of user_.answers; it does not point the reference elsewhere.
  std::vector<std::optional<QString>>& answers_ = user_.answers;
  std::vector<QString>& titles_ = user_.titles;
  std::vector<QString>& errors_ = user_.errors;
};

TEST_F(Browser, CtrlMAsksForTheImagesAndShowsEveryMazeUnderItsNumber) {
  press_ctrl_m({sample("10A.bin"), sample("10B.bin"), std::nullopt});
  ASSERT_EQ(titles_.size(), 3u) << "10A, 10B, then 5A, whose cancel means no 5A/5B";
  EXPECT_TRUE(titles_[0].contains("10A")) << titles_[0].toStdString();
  EXPECT_TRUE(titles_[1].contains("10B")) << titles_[1].toStdString();
  EXPECT_TRUE(titles_[2].contains("5A")) << titles_[2].toStdString();
  EXPECT_TRUE(errors_.empty());
  ASSERT_TRUE(browser().isVisible());
  EXPECT_FALSE(browser().shown_set()->mazes().has_value());

  QListWidget* list = browser().thumbnails();
  ASSERT_EQ(list->count(), 117);
  for (int n = 1; n <= 117; ++n) {
    QString text = list->item(n - 1)->text();
    std::string what = "maze " + std::to_string(n) + " \"" + text.toStdString() + "\"";
    // The number is the first line of the caption; a second line may follow with a remark, such as
    // the slot of a maze in 5A/5B.
    EXPECT_EQ(text.section('\n', 0, 0), QString::number(n)) << what;
    // The sample set holds one maze that does not read back properly. It has no level to compare a
    // thumbnail with, so its caption is the thing checked.
    if (n == tools::kGarbledMaze) {
      EXPECT_TRUE(text.contains("garbled")) << what;
      continue;
    }
    EXPECT_FALSE(text.contains("garbled")) << what;
    ASSERT_EQ(thumbnail(browser(), n),
              expected_thumbnail(sample_set().levels[static_cast<std::size_t>(n - 1)].cells))
        << what;
  }

  // The screen shows a thumbnail unscaled: somewhere in its item's place, pixel for pixel.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser()));
  QApplication::processEvents();  // the thumbnails' layout, done once the window is up
  // Makes maze 1 the current item, so that maze 2, looked for below, is not drawn with the
  // highlight of a selection over its picture.
  list->setCurrentRow(0);
  QRect place = list->visualRect(list->model()->index(1, 0));
  QImage screen = list->viewport()->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
  QImage want = thumbnail(browser(), 2);
  bool found = false;
  // Where the picture sits within its item depends on the style and the caption, so each offset at
  // which it fits is tried until one matches exactly.
  for (int y = 0; y + want.height() <= screen.height() && !found; ++y) {
    for (int x = 0; x + want.width() <= screen.width() && !found; ++x)
      found = screen.copy(x, y, want.width(), want.height()) == want;
  }
  EXPECT_TRUE(found) << "maze 2's thumbnail is not on the screen as it is";
}

TEST_F(Browser, EnterOrADoubleClickLoadsTheMazeAsLoadWouldAndCtrlZUndoesIt) {
  // Taken before the set is opened, as the state that the last undo has to bring back.
  const Shown at_start = shown(form_);
  press_ctrl_m({sample("10A.bin"), sample("10B.bin"), std::nullopt});
  QListWidget* list = browser().thumbnails();
  ASSERT_EQ(list->count(), 117);
  browser().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&browser()));
  QApplication::processEvents();  // the thumbnails' layout, done once the window is up

  list->setFocus();
  // Row 41 is maze 42, which is levels[41] in the sample set.
  list->setCurrentRow(41);
  QTest::keyClick(list, Qt::Key_Return);
  const level::Level& maze42 = sample_set().levels[41];
  expect_shows(form_, maze42, "maze 42 by Enter");
  EXPECT_EQ(form_.history().undo_count(), 1u);
  EXPECT_EQ(browser().opened_maze(), 42);

  // Scrolled into view first, because a click can land on an item only where the viewport shows
  // it; the check of its centre below makes sure of that.
  list->scrollToItem(list->item(6));
  QRect place = list->visualRect(list->model()->index(6, 0));
  ASSERT_TRUE(list->viewport()->rect().contains(place.center()));
  // The double-click is sent to the native window, so the point is turned from the list's viewport
  // into the browser's coordinates.
  QPoint at = list->viewport()->mapTo(&browser(), place.center());
  QTest::mouseDClick(browser().windowHandle(), Qt::LeftButton, {}, at);
  expect_shows(form_, sample_set().levels[6], "maze 7 by a double-click");
  EXPECT_EQ(form_.history().undo_count(), 2u) << "one step for each load";

  // Undo in the browser, where the maze was chosen, then in the main window.
  QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
  expect_shows(form_, maze42, "maze 7 undone in the browser");
  // The second undo goes through the main window's own shortcut, which needs that window to be
  // active again.
  form_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  QTest::keyClick(&form_, Qt::Key_Z, Qt::ControlModifier);
  Shown undone = shown(form_);
  EXPECT_EQ(undone.level, at_start.level);
  // Two loads made two steps, and one undo in each window has used them both.
  EXPECT_FALSE(form_.history().can_undo());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Browser, MazesIn5A5BShowFromTheirSlotsOrAreMarkedWithoutThePair) {
  // Mazes 91, 13 and 101 of the sample set, placed out of order. A browser that ignored the slots
  // and showed the sample's own mazes 1 to 3 would fail the comparison further down.
  std::vector<level::Level> levels = {sample_set().levels[90], sample_set().levels[12],
                                      sample_set().levels[100]};
  QStringList names = chip_make_set(levels);

  // 5A chosen, then 5B cancelled: the set without 5A/5B.
  press_ctrl_m({names[0], names[1], names[2], std::nullopt});
  ASSERT_EQ(titles_.size(), 4u);
  EXPECT_TRUE(titles_[3].contains("5B")) << titles_[3].toStdString();
  ASSERT_TRUE(browser().shown_set());
  EXPECT_FALSE(browser().shown_set()->mazes().has_value());
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(browser().thumbnails()->item(n - 1)->text(),
              QString("%1\nin 5A/5B slot %2").arg(n).arg(n - 1));
    // Three points on the diagonal, two corners and the middle, must have one colour, as a plain
    // placeholder does.
    QImage blank = thumbnail(browser(), n);
    EXPECT_EQ(blank.pixel(0, 0), blank.pixel(64, 64)) << "no picture of unrelated bytes";
    EXPECT_EQ(blank.pixel(0, 0), blank.pixel(127, 127));
  }
  // Maze 4 is the first that the patched directory leaves in its bank, so it shows without 5A/5B
  // and has no slot line.
  EXPECT_EQ(browser().thumbnails()->item(3)->text(), "4");
  const Shown before = shown(form_);
  // The refusal has to come before anything is touched: the window and the undo history are
  // compared afterwards.
  EXPECT_FALSE(browser().load_maze(2));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].toStdString(),
            "Maze 2 is in 5A/5B slot 1; open the set with its 5A and 5B images to load it.");
  EXPECT_EQ(shown(form_), before);
  EXPECT_FALSE(form_.history().can_undo());

  // All four through the browser's own button.
  answers_ = {names[0], names[1], names[2], names[3]};
  auto* open = browser().findChild<QPushButton*>("OpenSet");
  ASSERT_NE(open, nullptr);
  open->click();
  EXPECT_TRUE(browser().shown_set()->mazes().has_value());
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(browser().thumbnails()->item(n - 1)->text(), QString::number(n));
    EXPECT_EQ(thumbnail(browser(), n),
              expected_thumbnail(levels[static_cast<std::size_t>(n - 1)].cells))
        << "maze " << n;
  }
  ASSERT_TRUE(browser().load_maze(2));
  expect_shows(form_, levels[1], "maze 2 from 5A/5B slot 1");
  // Still the one box from the refusal above; the load with all four images added none.
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(Browser, AFailedOpenLeavesBothWindowsAsTheyWere) {
  press_ctrl_m({sample("10A.bin"), sample("10B.bin"), std::nullopt});
  // Gives the failed opens something to spoil: a level on screen, one undo step and an opened
  // maze, each checked after every case.
  ASSERT_TRUE(browser().load_maze(5));
  const Shown form_before = shown(form_);
  const std::vector<QString> captions_before = captions(browser());
  const rom::RomPair program_before = browser().shown_set()->program();
  const QString title_before = browser().windowTitle();

  const QString a10 = sample("10A.bin"), b10 = sample("10B.bin");
  // One byte under the 16384 of a 10A/10B chip, the nearest wrong size from below.
  const QString short_chip = QString::fromStdString(dir_.write("short", Bytes(16383, 0)));
  // The right size for 10A or 10B but half of the 32768 that a 5A/5B image needs.
  const QString maze_chip = QString::fromStdString(dir_.write("half", Bytes(16384, 0)));
  // The size is right, so only the comparison of the halves can refuse it: byte 20000 is 1, while
  // its twin at 20000 - 16384 = 3616 is 0.
  Bytes uneven(32768, 0);
  uneven[20000] = 1;
  const QString halves_differ = QString::fromStdString(dir_.write("uneven", uneven));
  const QString large = QString::fromStdString(dir_.write("large", Bytes(40000, 0)));
  const QString missing = QString::fromStdString(dir_.file("missing"));
  const QString folder = QString::fromStdString(dir_.path().string());
  struct Case {
    const char* what;
    std::vector<std::optional<QString>> answers;
    QString error;  // empty: a cancel, with no box
  };
  // In the cases with a faulty 10A or 10B the last answer declines 5A, so the one error expected
  // is about the program pair. In the last case 5A is all zeros, with equal halves, which leaves
  // 5B as the image refused.
  const Case cases[] = {
      {"10A cancelled", {std::nullopt}, {}},
      {"10B cancelled", {a10, std::nullopt}, {}},
      {"10B missing", {a10, missing, std::nullopt}, missing + ": File not found."},
      {"10A a folder", {folder, b10, std::nullopt}, folder + ": File access denied."},
      {"10A one byte short",
       {short_chip, b10, std::nullopt},
       short_chip + ": 16383 bytes; a 10A/10B image has 16384."},
      {"10B larger than any chip",
       {a10, large, std::nullopt},
       large + ": 40000 bytes; a 10A/10B image has 16384."},
      {"5A of a 10A's size",
       {a10, b10, maze_chip, maze_chip},
       maze_chip + ": 16384 bytes; a 5A/5B image has 32768."},
      {"5B whose halves differ",
       {a10, b10, QString::fromStdString(dir_.write("5A", Bytes(32768, 0))), halves_differ},
       halves_differ +
           ": 32768 bytes whose halves differ; a 5A/5B image as CHIP_MAKE writes it holds its "
           "16384 bytes twice."},
  };
  // Ctrl+M now shows the set open; another set is opened from the browser's own button.
  auto* open = browser().findChild<QPushButton*>("OpenSet");
  ASSERT_NE(open, nullptr);
  for (const Case& c : cases) {
    // Emptied for each case, so that the count below is of this case's boxes alone.
    errors_.clear();
    answers_ = c.answers;
    open->click();
    if (c.error.isEmpty()) {
      EXPECT_TRUE(errors_.empty()) << c.what;
    } else {
      ASSERT_EQ(errors_.size(), 1u) << c.what;
      EXPECT_EQ(errors_[0].toStdString(), c.error.toStdString()) << c.what;
    }
    EXPECT_EQ(shown(form_), form_before) << c.what;
    // The one step is the load of maze 5 from before the loop; a failed open may neither add to it
    // nor remove it.
    EXPECT_EQ(form_.history().undo_count(), 1u) << c.what;
    EXPECT_EQ(captions(browser()), captions_before) << c.what;
    EXPECT_EQ(browser().shown_set()->program(), program_before) << c.what;
    EXPECT_EQ(browser().windowTitle(), title_before) << c.what;
    EXPECT_EQ(browser().opened_maze(), 5) << c.what;
  }
}

// The two chip files of a pair read back as one pair image.
rom::RomPair read_pair(const std::string& a, const std::string& b) {
  // Takes the chips in the order 10A, 10B; exchanged, they would make a different pair.
  return rom::RomPair::from_chips(test_support::read_file(a), test_support::read_file(b));
}

TEST_F(Browser, StoreInRomSetPacksTheLevelOnScreenInPlaceOfTheMazeOpened) {
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  // A copy and not a reference: a successful store puts the new set in the browser, and the old
  // one is still needed to work out what should have been written.
  const rom::RomSet before = *browser().shown_set();
  ASSERT_TRUE(browser().load_maze(42));
  // An edit on top of the maze: its row 10 all wall.
  level::Level edited = form_.level_on_screen();
  // Row 10 counts from 1, so it begins at cell 9 * 32 = 288 and ends at 319.
  for (int column = 0; column < level::kColumns; ++column)
    edited.cells[9 * level::kColumns + column] = level::kWall;
  form_.show_level(edited);
  // Showing an edited level through show_level keeps the target that load_maze set, so an edit
  // does not lose its maze.
  EXPECT_EQ(browser().target_box()->value(), 42) << "the maze opened, by default";

  // A folder apart from dir_, for the chips that the store writes.
  test_support::TempDir out;
  const std::string a = out.file("new10A"), b = out.file("new10B");
  answers_ = {QString::fromStdString(a), QString::fromStdString(b)};
  ASSERT_TRUE(browser().store_level()) << (errors_.empty() ? "" : errors_[0].toStdString());
  EXPECT_TRUE(errors_.empty());

  // Exactly what the packer makes of the level on screen, both chips.
  const packer::Replacement replacement{42, edited};
  // Run here on the old program with the same single replacement, so the files are held against
  // the packer's result and not against what the browser says it did.
  auto packed = packer::pack_mazes(before.program(), std::span(&replacement, 1));
  ASSERT_TRUE(packed.ok());
  const rom::RomPair written = read_pair(a, b);
  EXPECT_EQ(written, packed.value().program);

  // Read back: maze 42 is the level on screen, every other maze as it was.
  rom::RomSet after{written};
  rom::SetMaze stored = after.maze(42);
  EXPECT_TRUE(stored.clean());
  EXPECT_EQ(stored.decoded.level.cells, edited.cells);
  // Bytes 0 to 6 are the ones that the main window's controls carry, so the comparison stops
  // there.
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(stored.decoded.level.header.bytes[i], edited.header.bytes[i]) << "header byte " << i;
  // Packing may move other mazes within the bank, so they are compared by their decoded levels and
  // not by their bytes.
  for (int n = 1; n <= 117; ++n) {
    if (n != 42) {
      ASSERT_EQ(after.maze(n).decoded.level, before.maze(n).decoded.level) << "maze " << n;
    }
  }

  // The browser shows the new set, and what the store left in the bank.
  EXPECT_EQ(browser().shown_set()->program(), written);
  EXPECT_TRUE(browser().windowTitle().contains("new10A")) << browser().windowTitle().toStdString();
  EXPECT_EQ(thumbnail(browser(), 42), expected_thumbnail(edited.cells));
  EXPECT_TRUE(browser().summary().startsWith("Maze 42 stored in new10A and new10B: "))
      << browser().summary().toStdString();
  EXPECT_TRUE(browser().summary().contains("bytes free")) << browser().summary().toStdString();
  EXPECT_EQ(form_.level_on_screen(), edited) << "the main window is not touched";
}

TEST_F(Browser, AStoreThatCannotBeDoneWritesNothing) {
  std::vector<level::Level> in_slots = {sample_set().levels[0], sample_set().levels[1]};
  const QStringList with_5a5b = chip_make_set(in_slots);
  const QStringList samples = {sample("10A.bin"), sample("10B.bin")};
  level::Level noise = sample_set().levels[41];
  // The codes depend on k alone, so each run gets the same cells, and the remainder keeps them
  // below kTileCount. Neighbouring cells seldom follow a pattern, which makes the level pack too
  // badly for its bank.
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noise.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);

  test_support::TempDir out;
  const QString a = QString::fromStdString(out.file("new10A"));
  const QString b = QString::fromStdString(out.file("new10B"));
  struct Case {
    const char* what;
    QStringList set;
    int maze;
    // Points at noise or plain, which are declared before the table and outlive it.
    const level::Level* level;
    std::vector<std::optional<QString>> answers;
    const char* error;  // part of the box's text; empty for none (a cancel)
  };
  const level::Level& plain = sample_set().levels[41];  // fits where it came from
  // Each case breaks one condition and keeps the rest in order, so its error can come from that
  // condition alone. The 10B name is also tried on the set's 10A, because a target may not be
  // either image of the set, whichever chip it is meant for.
  const Case cases[] = {
      {"no room in the bank", samples, 42, &noise, {a, b}, "bytes"},
      {"a maze in 5A/5B", with_5a5b, 2, &plain, {a, b}, "5A/5B"},
      {"10A over the set's own 10A",
       samples,
       42,
       &plain,
       {samples[0], b},
       "is an image of the set shown"},
      {"10B over the set's own 10A",
       samples,
       42,
       &plain,
       {a, samples[0]},
       "is an image of the set shown"},
      {"both in one file", samples, 42, &plain, {a, a}, "one file"},
      {"a folder that is not there",
       samples,
       42,
       &plain,
       {a, QString::fromStdString(out.file("none/new10B"))},
       "new10B: Invalid filename."},
      {"10B cancelled", samples, 42, &plain, {a, std::nullopt}, ""},
  };
  // Read before the first case, so that the two cases aimed at this very file can be shown to
  // leave its bytes alone.
  const Bytes sample_10a = test_support::read_file(samples[0].toStdString());
  for (const Case& c : cases) {
    // Opened again for each case, since the cases use different sets: two names for the sample
    // pair, four for the set with 5A/5B.
    ASSERT_TRUE(browser().open_set(c.set)) << c.what;
    const rom::RomPair shown_before = browser().shown_set()->program();
    form_.show_level(*c.level);
    // Set by hand because the level comes from show_level and not from load_maze, which would have
    // chosen the target itself.
    browser().target_box()->setValue(c.maze);
    errors_.clear();
    answers_ = c.answers;
    EXPECT_FALSE(browser().store_level()) << c.what;
    // An empty text stands for a cancel, which must end the store without a box.
    if (*c.error) {
      ASSERT_EQ(errors_.size(), 1u) << c.what;
      EXPECT_TRUE(errors_[0].contains(c.error)) << c.what << ": " << errors_[0].toStdString();
    } else {
      EXPECT_TRUE(errors_.empty()) << c.what;
    }
    // Covers the half-done store as well: where 10A has a good name and 10B has none or a bad one,
    // no 10A may be left behind.
    EXPECT_TRUE(out.entries().empty()) << c.what;
    EXPECT_EQ(test_support::read_file(samples[0].toStdString()), sample_10a) << c.what;
    EXPECT_EQ(browser().shown_set()->program(), shown_before) << c.what;
  }
}

TEST_F(Browser, TheCommandLinesRomFormLoadsOneStepAndAnUnreadableSetChangesNothing) {
  const Shown at_start = shown(form_);
  QStringList names{sample("10A.bin"), sample("10B.bin")};
  // The path that --rom and --maze take: open the set and load the maze in one call, without a
  // dialog. Maze 64 is levels[63].
  ASSERT_TRUE(browser().open_maze(names, 64));
  expect_shows(form_, sample_set().levels[63], "maze 64 from the command line");
  EXPECT_FALSE(browser().isVisible()) << "the browser stays until Ctrl+M";
  EXPECT_EQ(form_.history().undo_count(), 1u);
  form_.undo();
  EXPECT_EQ(shown(form_).level, at_start.level);

  // Taken again after the undo, pictures included, so the failed open is compared with the window
  // exactly as it found it.
  const Shown undone = shown(form_);
  EXPECT_FALSE(browser().open_maze({sample("10A.bin"), dir_.file("none").c_str()}, 64));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].endsWith("none: File not found.")) << errors_[0].toStdString();
  EXPECT_EQ(shown(form_), undone);
  // The undone load can still be redone. Had the failed open recorded a step of its own, that redo
  // would be gone.
  EXPECT_EQ(form_.history().redo_count(), 1u) << "the history is as it was";
}

// The command line itself: both forms, and every way the ROM form can be wrong.
TEST(TilewrightCommandLine, TakesALevelFileOrARomSetWithAMazeAndRefusesTheRest) {
  using tilewright::StartFiles;
  using tilewright::UsageError;
  struct Case {
    std::vector<std::string> args;
    // Empty when the arguments have to be refused; problem is then looked for in the message.
    std::optional<StartFiles> files;
    const char* problem;  // part of the message when refused
  };
  using V = std::vector<std::string>;
  // The ROM form takes two or four images, so 0, 1 and 3 are refused, and the two options may come
  // in either order. Maze numbers run from 1 to 117, with 0 and 118 just outside. They are plain
  // digits: "007" is 7, but "+5" and "5x" are refused.
  const Case cases[] = {
      {{}, StartFiles{}, ""},
      {{"a.lvl"}, StartFiles{"a.lvl", {}, 0}, ""},
      {{"a.lvl", "--rom", "x"}, std::nullopt, "\"--rom\" follows the level file \"a.lvl\""},
      {{"a.lvl", "b.lvl"}, std::nullopt, "TILEWRIGHT opens one level file"},
      {{"--rom", "A", "B", "--maze", "117"}, StartFiles{std::nullopt, V{"A", "B"}, 117}, ""},
      {{"--maze", "007", "--rom", "A", "B", "C", "D"},
       StartFiles{std::nullopt, V{"A", "B", "C", "D"}, 7},
       ""},
      {{"--rom", "A", "B"}, std::nullopt, "--rom needs --maze"},
      {{"--maze", "3"}, std::nullopt, "--maze needs --rom"},
      {{"--rom", "A", "--maze", "3"}, std::nullopt, "not 1"},
      {{"--rom", "A", "B", "C", "--maze", "3"}, std::nullopt, "not 3"},
      {{"--rom", "--maze", "3"}, std::nullopt, "not 0"},
      {{"--rom", "A", "B", "--maze"}, std::nullopt, "--maze needs a maze number"},
      {{"--rom", "A", "B", "--maze", "0"}, std::nullopt, "not \"0\""},
      {{"--rom", "A", "B", "--maze", "118"}, std::nullopt, "not \"118\""},
      {{"--rom", "A", "B", "--maze", "+5"}, std::nullopt, "not \"+5\""},
      {{"--rom", "A", "B", "--maze", "5x"}, std::nullopt, "not \"5x\""},
      {{"--rom", "A", "B", "--maze", "1", "--maze", "2"}, std::nullopt, "--maze is given twice"},
      {{"--maze", "1", "--rom", "A", "B", "--rom", "C", "D"}, std::nullopt, "--rom is given twice"},
      {{"--rom", "A", "B", "--maze", "1", "extra"}, std::nullopt, "\"extra\" is neither"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args)
      what += a + " ";
    auto parsed = tilewright::parse_command_line(c.args);
    if (c.files) {
      // ASSERT and not EXPECT, because std::get on the other alternative would throw and hide
      // which arguments were at fault.
      ASSERT_TRUE(std::holds_alternative<StartFiles>(parsed)) << what;
      const auto& files = std::get<StartFiles>(parsed);
      EXPECT_EQ(files.level_file, c.files->level_file) << what;
      EXPECT_EQ(files.rom_images, c.files->rom_images) << what;
      EXPECT_EQ(files.maze, c.files->maze) << what;
    } else {
      ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << what;
      std::string text = tilewright::usage_text(std::get<UsageError>(parsed));
      EXPECT_NE(text.find(c.problem), std::string::npos) << what << "gives " << text;
      // Whatever the problem, the message also shows the correct ROM form.
      EXPECT_NE(text.find("TILEWRIGHT --rom 10A 10B [5A 5B] --maze N"), std::string::npos);
    }
  }
}

TEST(TilewrightCommandLine, TheProgramRefusesAWrongRomFormBeforeAnyWindow) {
  test_support::TempDir dir;
  // A program that opened its window instead would wait for the user: the timeout ends it
  // with another status.
  auto run = test_support::run_program(
      "/usr/bin/timeout", "", dir.path(),
      {"20", test_support::built_program("TILEWRIGHT").string(), "-platform", "offscreen", "--rom",
       std::string(DUNMARROW_SAMPLES) + "/10A.bin", "--maze", "1"});
  // One image after --rom is neither two nor four, so the program must stop with the usage status,
  // and it prints nothing on standard output.
  EXPECT_EQ(run.exit_code, tilewright::kExitUsage);
  EXPECT_EQ(run.out, "");
}

}  // namespace

namespace {

// The store's target, its budget as the level on screen changes, and Ctrl+M on the set open.
TEST_F(Browser, TheTargetIsChosenAndItsBudgetFollowsThePainting) {
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  EXPECT_EQ(browser().target_maze(), 0) << "a level from a file has no target";
  EXPECT_EQ(browser().budget_text(form_.level_on_screen()), "");
  // The missing target is found before any file dialog opens, which the empty titles_ below
  // confirms.
  EXPECT_FALSE(browser().store_level());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith("Choose the maze to replace first"))
      << errors_[0].toStdString();
  EXPECT_TRUE(titles_.empty()) << "no file name asked for";

  // Ctrl+M after --rom shows that set, asking for nothing.
  press_ctrl_m({});
  EXPECT_TRUE(browser().isVisible());
  EXPECT_TRUE(titles_.empty());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser()));

  // A click on a thumbnail makes it the target.
  QListWidget* list = browser().thumbnails();
  // The list lays out its items when events run; without this, visualRect below could give a place
  // that is out of date.
  QApplication::processEvents();
  list->scrollToItem(list->item(41));
  QRect place = list->visualRect(list->model()->index(41, 0));
  // Sent to the viewport, whose coordinates visualRect uses, so the point needs no mapping here.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
  EXPECT_EQ(browser().target_maze(), 42);

  const level::Level& maze44 = sample_set().levels[43];
  form_.show_level(maze44);
  // A planner made from the same set works out the expected text apart from the browser: the
  // budget for maze 44's level stored in place of maze 42.
  const packer::BudgetPlanner planner(*browser().shown_set());
  const std::string want = packer::budget_text(planner.budget(42, maze44).value());
  EXPECT_EQ(browser().budget_text(maze44).toStdString(), want);
  // Waits for the text and does not read it once, since this test is about what the line says; the
  // next test checks that it changes at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser().budget_line().toStdString() == want; }))
      << browser().budget_line().toStdString();

  // Painting noise over it: the line says it is over, and that a slot would take it.
  level::Level noisy = maze44;
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noisy.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  form_.show_level(noisy);
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser().budget_line().contains("over"); }))
      << browser().budget_line().toStdString();
  // Over the bank's budget is not the end: the line points to a slot, and the button for storing
  // there has to be enabled to match.
  EXPECT_TRUE(browser().budget_line().endsWith("(fits in a 5A/5B slot)"));
  EXPECT_TRUE(browser().findChild<QPushButton*>("StoreInSlot")->isEnabled());
}

// The main window tells the browser of every change: the information window (F2) carries the
// same budget line at once, and a level loaded from a file leaves no maze the target.
TEST_F(Browser, TheInformationWindowShowsTheBudgetAndALoadedFileDropsTheTarget) {
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  browser().target_box()->setValue(42);
  QTest::keyClick(&form_, Qt::Key_F2);
  // ASSERT, because the next line uses the pointer and a null one would crash the whole test
  // program.
  ASSERT_NE(form_.level_info(), nullptr);
  ASSERT_TRUE(form_.level_info()->isVisible());

  const level::Level& maze44 = sample_set().levels[43];
  form_.show_level(maze44);
  // Worked out on request for a given level, while budget_line is the text on display; the two
  // must agree without any event loop in between.
  const QString for_maze44 = browser().budget_text(maze44);
  ASSERT_TRUE(for_maze44.startsWith("Maze 42: ")) << for_maze44.toStdString();
  EXPECT_EQ(browser().budget_line(), for_maze44) << "no wait: the change itself tells";
  EXPECT_EQ(form_.level_info()->budget_text(), for_maze44);

  level::Level noisy = maze44;
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noisy.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  form_.show_level(noisy);
  EXPECT_NE(browser().budget_line(), for_maze44);
  // Both windows are held against each other here, so the information window has to follow the
  // second change too.
  EXPECT_EQ(form_.level_info()->budget_text(), browser().budget_line());

  // Written as a real level file, so that the level arrives by the way of Load. show_level above
  // kept the target, but a level from a file belongs to no maze of the set.
  const level::LevelFile file = level::serialize_level(maze44);
  form_.open_level(QString::fromStdString(dir_.write("mine.lvl", Bytes(file.begin(), file.end()))));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(browser().target_maze(), 0);
  EXPECT_EQ(browser().budget_line(), "");
  EXPECT_EQ(form_.level_info()->budget_text(), "");
}

// A bank where the level on screen fits only when an unchanged record moves: mazes 50, 51 and 52
// side by side in bank 0x3000 (50 and 52 as 200 literals and floor rows, which re-encoding
// shortens, 51 as the sample stores it), every other maze in one shared record. Maze 50 grown
// past either of the long records fits once 52 is re-encoded and 51 moves between them.
TEST_F(Browser, AStoreThatMovesARecordSaysSoInTheReportsWords) {
  rom::RomPair program(rom::kProgramChipSize);
  for (int maze = 1; maze <= 117; ++maze)
    program.set_long_word(rom::directory_entry_offset(maze), 0x00030F00u);
  std::size_t at = 0x3800;
  auto place = [&](int maze, const rom::Bytes& record) {
    program.set_long_word(rom::directory_entry_offset(maze),
                          0x00030000u | static_cast<std::uint32_t>(at - 0x3000));
    for (std::uint8_t byte : record)
      program.set_byte(at++, byte);
  };
  rom::Bytes literals(11, 0x10);
  literals.insert(literals.end(), 200, 3);
  for (std::size_t cells = 992 - 200; cells > 0; cells -= std::min<std::size_t>(32, cells))
    literals.push_back(static_cast<std::uint8_t>(0xC0 + std::min<std::size_t>(32, cells) - 1));
  const std::size_t from51 = sample_set().record_offsets[50];
  place(50, literals);
  const std::size_t at51 = at;
  place(51, rom::Bytes(sample_set().program.bytes().begin() + static_cast<long>(from51),
                       sample_set().program.bytes().begin() +
                           static_cast<long>(from51 + sample_set().record_sizes[50])));
  place(52, literals);
  test_support::TempDir dir;
  rom::Bytes chip_a, chip_b;
  rom::write_rom_pair(program, chip_a, chip_b);
  const std::string a = dir.write("10A.bin", chip_a), b = dir.write("10B.bin", chip_b);

  ASSERT_TRUE(browser().open_set({QString::fromStdString(a), QString::fromStdString(b)}));
  ASSERT_TRUE(browser().load_maze(50));
  const std::size_t reencoded =
      literals.size() - packer::BudgetPlanner(rom::RomSet(program)).reencoding_gain(52);
  level::Level big = form_.level_on_screen();
  for (std::size_t k = 0;
       11 + packer::encode_maze_stream(big.cells).value().stream.size() <= literals.size(); ++k)
    big.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  ASSERT_LE(11 + packer::encode_maze_stream(big.cells).value().stream.size(),
            2 * literals.size() - reencoded);
  form_.show_level(big);

  answers_ = {QString::fromStdString(dir.file("n10A")), QString::fromStdString(dir.file("n10B"))};
  ASSERT_TRUE(browser().store_level()) << (errors_.empty() ? "" : errors_[0].toStdString());
  const QString summary = browser().summary();
  EXPECT_TRUE(summary.contains(
      QString(" maze 51: moved 0x%1 -> 0x").arg(QString::fromStdString(rom::hex_digits(at51, 4)))))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains(", unchanged.")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("re-encoded")) << summary.toStdString();
  const rom::RomSet after(read_pair(dir.file("n10A"), dir.file("n10B")));
  EXPECT_EQ(after.maze(50).decoded.level.cells, big.cells);
  EXPECT_EQ(after.maze(51).decoded.level, rom::RomSet(program).maze(51).decoded.level);
}

// A maze of the set is no file of its own: Ctrl+S asks, and Save's dialog opens in the set's
// folder.
TEST_F(Browser, SaveOfAMazeFromTheSetOpensInTheSetsFolder) {
  const std::string mine = dir_.write("mine.lvl", Bytes(level::kFileSize, 0));
  form_.open_level(QString::fromStdString(mine));
  ASSERT_EQ(form_.level_file().toStdString(), mine);
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  ASSERT_TRUE(browser().load_maze(42));
  EXPECT_TRUE(form_.level_file().isEmpty());
  answers_ = {std::nullopt};
  EXPECT_FALSE(form_.save_in_place());
  ASSERT_EQ(user_.folders.size(), 1u) << "Ctrl+S asked for a name";
  EXPECT_EQ(user_.folders[0].toStdString(),
            QFileInfo(sample("10A.bin")).absolutePath().toStdString());
}

// The browser goes beside the main window where the screen has room, and over it elsewhere.
TEST(BrowserPlace, BesideTheEditorWhereThereIsRoom) {
  const QRect editor(23, 24, 906, 601);
  const QSize browser(880, 700);
  struct Case {
    const char* what;
    QRect screen;
    QPoint at;
  };
  const Case cases[] = {
      {"room at the right", QRect(0, 0, 1920, 1080), QPoint(929, 24)},
      {"moved up as far as the screen needs", QRect(0, 0, 1920, 710), QPoint(929, 10)},
      {"room only at the left", QRect(-1000, 0, 1929, 1080), QPoint(-857, 24)},
      {"no room", QRect(0, 0, 1024, 768), QPoint(55, 56)},
      {"an unknown screen", QRect(), QPoint(55, 56)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tilewright::place_beside(editor, browser, c.screen), c.at) << c.what;
  // The information window beside an editor whose right the browser has taken.
  const QRect screen(0, 0, 1920, 1200), at_right(929, 24, 880, 700);
  const QSize info(420, 260);
  EXPECT_EQ(tilewright::place_beside(editor, info, screen, at_right), QPoint(23, 625)) << "below";
  EXPECT_EQ(
      tilewright::place_beside(QRect(500, 24, 906, 601), info, screen, QRect(1406, 24, 500, 700)),
      QPoint(80, 24))
      << "at the left";
}

// After a store the information window's budget line and the browser's agree.
TEST_F(Browser, AfterAStoreTheInformationWindowAndTheBrowserAgree) {
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  ASSERT_TRUE(browser().load_maze(42));
  level::Level edited = form_.level_on_screen();
  for (int column = 0; column < level::kColumns; ++column)
    edited.cells[9 * level::kColumns + column] = level::kWall;  // as the store test paints it
  form_.show_level(edited);
  form_.toggle_level_info();
  const QString before = form_.level_info()->budget_text();
  ASSERT_FALSE(before.isEmpty());
  test_support::TempDir out;
  answers_ = {QString::fromStdString(out.file("n10A")), QString::fromStdString(out.file("n10B"))};
  ASSERT_TRUE(browser().store_level()) << (errors_.empty() ? "" : errors_[0].toStdString());
  EXPECT_NE(browser().budget_line(), before) << "the new set holds the level";
  EXPECT_EQ(form_.level_info()->budget_text().toStdString(), browser().budget_line().toStdString());
}

// A level its bank refuses, with a slot free: the refusal offers the slot store as a button and
// says what a slot set needs on the board; the button goes on to it.
TEST_F(Browser, TheRefusalOffersTheSlotStoreAsAButton) {
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  ASSERT_TRUE(browser().load_maze(42));
  level::Level noisy = form_.level_on_screen();
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noisy.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  form_.show_level(noisy);
  for (bool press : {false, true}) {
    SCOPED_TRACE(press ? "pressed" : "OK");
    std::vector<QString> informative, offered;
    ui::ScopedBoxShower boxes([&](QMessageBox& box) {
      informative.push_back(box.informativeText());
      for (QAbstractButton* button : box.buttons()) {
        if (button->text() != "OK")
          offered.push_back(button->text());
        if (press && button->text() == "Store in 5A/5B slot…")
          button->click();
      }
    });
    test_support::TempDir out;
    QuestionSeen seen;
    if (press)
      answer_slot_question(seen, QString::fromStdString(out.path().string()),
                           {"n10A", "n10B", "n5A", "n5B"});
    EXPECT_EQ(browser().store_level(), press);
    ASSERT_EQ(informative.size(), 1u);
    EXPECT_EQ(informative[0].toStdString(),
              "A level in a 5A/5B slot plays only with all four chips on the board: the new 10A "
              "and 10B, and the new 5A and 5B.");
    EXPECT_EQ(offered, std::vector<QString>{"Store in 5A/5B slot…"});
    EXPECT_EQ(std::filesystem::exists(out.file("n5A")), press);
    if (press) {
      EXPECT_TRUE(browser().summary().startsWith("Maze 42 stored in 5A/5B slot"))
          << browser().summary().toStdString();
      ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
      browser().target_box()->setValue(42);
    }
  }
}

// The question names the files it would replace, and Cancel writes nothing.
TEST_F(Browser, TheSlotStoreQuestionNamesTheFilesItWouldReplace) {
  test_support::TempDir out;
  out.write("old10A", Bytes(3, 1));
  out.write("old5B", Bytes(3, 2));
  tilewright::SlotStoreQuestion question(nullptr, QString::fromStdString(out.path().string()),
                                         {"old10A", "n10B", "n5A", "old5B"});
  EXPECT_EQ(question.replaced_text().toStdString(),
            "old10A, old5B are there and would be replaced.");
  question.name_box(0)->setText("n10A");
  EXPECT_EQ(question.replaced_text().toStdString(), "old5B is there and would be replaced.");
  question.name_box(3)->setText("n5B");
  EXPECT_EQ(question.replaced_text().toStdString(), "No file of these names is in the folder.");
  EXPECT_EQ(question.outputs()[2].toStdString(), out.file("n5A"));

  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  ASSERT_TRUE(browser().load_maze(42));
  level::Level noisy = form_.level_on_screen();
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noisy.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  form_.show_level(noisy);
  QuestionSeen seen;
  answer_slot_question(seen, "", {});
  EXPECT_FALSE(browser().store_level_in_slot());
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(out.entries().size(), 2u) << "Cancel writes nothing";
}

TEST_F(Browser, ALevelThatNeedsASlotIsStoredInOneWithFourNewImages) {
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  ASSERT_TRUE(browser().load_maze(42));
  level::Level noisy = form_.level_on_screen();
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noisy.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  form_.show_level(noisy);

  // Store in ROM set… refuses before any name, and names the way out.
  EXPECT_FALSE(browser().store_level());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains("bytes over")) << errors_[0].toStdString();
  EXPECT_TRUE(errors_[0].contains("Store in 5A/5B slot")) << errors_[0].toStdString();
  EXPECT_TRUE(titles_.empty());

  test_support::TempDir out;
  const std::string a = out.file("n10A"), b = out.file("n10B"), a5 = out.file("n5A"),
                    b5 = out.file("n5B");
  QuestionSeen seen;
  answer_slot_question(seen, QString::fromStdString(out.path().string()),
                       {"n10A", "n10B", "n5A", "n5B"});
  ASSERT_TRUE(browser().store_level_in_slot())
      << (errors_.size() > 1 ? errors_[1].toStdString() : "");
  ASSERT_TRUE(seen.shown) << "one question for the four images";
  EXPECT_TRUE(titles_.empty()) << "and no file dialog";
  EXPECT_EQ(seen.folder.toStdString(), QFileInfo(sample("10A.bin")).absolutePath().toStdString())
      << "the set's folder, offered";
  EXPECT_EQ(seen.names, (QStringList{"new10A.bin", "new10B.bin", "new5A.bin", "new5B.bin"}))
      << "after the inputs' names";
  const rom::Bytes chip_a = test_support::read_file(a5), chip_b = test_support::read_file(b5);
  ASSERT_EQ(chip_a.size(), 32768u);
  const rom::RomSet written(read_pair(a, b), rom::maze_pair_from_chips(chip_a, chip_b));
  EXPECT_EQ(written.maze(42).place.slot(), std::optional<std::size_t>(0));
  EXPECT_EQ(written.maze(42).decoded.level.cells, noisy.cells);
  EXPECT_EQ(browser().shown_set()->mazes(), written.mazes()) << "the new set is shown";
  EXPECT_TRUE(browser().summary().startsWith("Maze 42 stored in 5A/5B slot 0 of n5A and n5B"))
      << browser().summary().toStdString();

  // A level that fits its bank is not put in a slot.
  ASSERT_TRUE(browser().open_set({sample("10A.bin"), sample("10B.bin")}));
  browser().target_box()->setValue(42);
  form_.show_level(sample_set().levels[41]);
  errors_.clear();
  titles_.clear();
  EXPECT_FALSE(browser().store_level_in_slot());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains("fits its bank")) << errors_[0].toStdString();
  EXPECT_TRUE(titles_.empty());
}

TEST_F(Browser, SwappedImagesAreNamedAndShownAsGiven) {
  // Swapped images have the right size, so the set opens and the call succeeds; the box is a
  // warning and not a refusal.
  ASSERT_TRUE(browser().open_set({sample("10B.bin"), sample("10A.bin")}));
  ASSERT_EQ(errors_.size(), 1u);
  // 116 and not 117, because the sample set's garbled maze does not read even with the images the
  // right way round.
  EXPECT_TRUE(
      errors_[0].contains("look swapped: 116 of 117 mazes read when taken the other way "
                          "round"))
      << errors_[0].toStdString();
  // The browser does not exchange the images by itself: maze 1, which reads well in the right
  // order, is marked garbled here.
  EXPECT_TRUE(browser().thumbnails()->item(0)->text().contains("garbled"));
}

}  // namespace

namespace {

// The over-full bank that every front end words: every slot taken, as CHIP_MAKE leaves 16
// levels, and maze 42 painted with noise. Both store buttons give the packer's refusal in this
// window's words, naming no option of the command line.
TEST_F(Browser, AnOverFullBankIsRefusedInTheWindowsWords) {
  std::vector<level::Level> sixteen(sample_set().levels.begin(), sample_set().levels.begin() + 16);
  ASSERT_TRUE(browser().open_set(chip_make_set(sixteen)));
  level::Level noisy = sample_set().levels[41];
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    noisy.cells[k] = static_cast<level::TileCode>((k * 2654435761u >> 7) % level::kTileCount);
  form_.show_level(noisy);
  browser().target_box()->setValue(42);

  const packer::Replacement replacement{42, noisy};
  auto failure =
      packer::pack(*browser().shown_set(), std::span(&replacement, 1), packer::SlotUse::kNever);
  ASSERT_FALSE(failure.ok());
  ASSERT_EQ(failure.error().slots_free, 0u);
  const std::vector<std::string> advice = packer::advice_lines(failure.error());
  ASSERT_EQ(advice.size(), 1u);
  const QString want = QString::fromStdString(failure.error().message + ".  " + advice[0]) +
                       "; no 5A/5B slot is free.";  // the box ends it with a full stop

  EXPECT_FALSE(browser().store_level());
  EXPECT_FALSE(browser().store_level_in_slot());
  ASSERT_EQ(errors_.size(), 2u);
  for (const QString& error : errors_) {
    EXPECT_EQ(error.toStdString(), want.toStdString());
    EXPECT_FALSE(error.contains("--")) << error.toStdString();
  }
  EXPECT_TRUE(titles_.empty()) << "no file name asked for";
}

TEST_F(Browser, ASetFromAnArchiveIsStoredAsAnArchiveWithOnlyItsChangedChipsNew) {
  rom_common_test::HandArchive hand;
  hand.members = {{"readme.txt", Bytes(20, 'r')},
                  {"dun-10a.bin", test_support::read_file(sample("10A.bin").toStdString())},
                  {"dun-10b.bin", test_support::read_file(sample("10B.bin").toStdString())}};
  const Bytes archive = hand.bytes();
  const QString zip = QString::fromStdString(dir_.write("set.zip", archive));
  ASSERT_TRUE(browser().open_set({zip})) << (errors_.empty() ? "" : errors_[0].toStdString());
  EXPECT_TRUE(browser().windowTitle().contains("set.zip")) << browser().windowTitle().toStdString();
  ASSERT_TRUE(browser().load_maze(42));

  // Unchanged, the archive comes back byte for byte, and is the archive shown from then on,
  // which no store writes over.
  answers_ = {QString::fromStdString(dir_.file("same.zip"))};
  ASSERT_TRUE(browser().store_level()) << (errors_.empty() ? "" : errors_[0].toStdString());
  EXPECT_EQ(test_support::read_file(dir_.file("same.zip")), archive);
  EXPECT_TRUE(browser().windowTitle().contains("same.zip"));
  answers_ = {QString::fromStdString(dir_.file("same.zip"))};
  EXPECT_FALSE(browser().store_level());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains("is the archive shown")) << errors_[0].toStdString();

  level::Level edited = form_.level_on_screen();
  for (int column = 0; column < level::kColumns; ++column)
    edited.cells[9 * level::kColumns + column] = level::kWall;
  form_.show_level(edited);
  answers_ = {QString::fromStdString(dir_.file("new.zip"))};
  ASSERT_TRUE(browser().store_level());
  const Bytes written = test_support::read_file(dir_.file("new.zip"));
  auto directory = rom::read_zip_directory(written);
  ASSERT_TRUE(directory);
  ASSERT_EQ(directory.value().members.size(), 3u);
  EXPECT_EQ(directory.value().members[1].name, "dun-10a.bin");
  EXPECT_TRUE(std::equal(archive.begin(), archive.begin() + 30 + 10 + 20, written.begin()))
      << "the readme copied as it was";
  EXPECT_EQ(browser().shown_set()->maze(42).decoded.level.cells, edited.cells);
  EXPECT_TRUE(browser().summary().startsWith("Maze 42 stored in new.zip: "))
      << browser().summary().toStdString();
}

}  // namespace
