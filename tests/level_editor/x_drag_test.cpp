// Drag and drop under a real X server, driven by real pointer events (XTest through xdotool):
// the path a user's mouse takes, which the offscreen tests cannot show; and the program itself
// started there with a level file named, as a desktop starts it. The test starts its own Xvfb
// on a free display and stops it afterwards.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "level_editor/core/edit_history.h"
#include "level_editor/core/level.h"
#include "level_editor/core/stamp.h"
#include "tests/support/temp_dir.h"
#include "ui_common/application.h"
#include "ui_common/image.h"

namespace {

using tilewright::kFirstPaletteImage;
using tilewright::TAboutBox;
using tilewright::TForm1;

// An Xvfb of our own; display() is empty when it could not be started.
class Xvfb {
 public:
  explicit Xvfb(const QString& program) {
    int fds[2];
    if (::pipe(fds) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      std::string path = program.toStdString();
      // -displayfd: the server picks a free display and writes its number there when ready.
      ::execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && ::poll(&wait, 1, 15000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty())
      display_ = ":" + number;
  }

  ~Xvfb() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class RealX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
      return;
    server_ = new Xvfb(xvfb);
    if (server_->display().empty())
      return;
    ::setenv("DISPLAY", server_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    app_ = ui::open_application(argc_, argv_).release();
  }

  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
      GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(app_, nullptr) << "Xvfb did not start";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty())
        << "xdotool is needed to send real pointer events (scripts/install-deps.sh)";
  }

  // Presses the left button over `from`, moves to `to` and releases there, as a user would.
  static void real_drag(QWidget* from, QWidget* to) {
    QPoint a = from->mapToGlobal(from->rect().center());
    QPoint b = to->mapToGlobal(to->rect().center());
    QProcess xdotool;
    // --sync waits for the pointer to arrive, so each drag first leaves where the last one ended.
    xdotool.start("xdotool",
                  {"mousemove", "1", "1", "mousemove", "--sync", QString::number(a.x()),
                   QString::number(a.y()), "mousedown", "1", "sleep", "0.2", "mousemove", "--sync",
                   QString::number(b.x()), QString::number(b.y()), "sleep", "0.2", "mouseup", "1"});
    // The window must go on handling events while xdotool works.
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    QTest::qWait(200);
  }

  // What the screen itself shows of a 16 x 16 image.
  static QImage on_screen(QWidget* image) {
    QPoint at = image->mapToGlobal(QPoint(0, 0));
    return image->screen()
        ->grabWindow(0, at.x(), at.y(), 16, 16)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  static inline Xvfb* server_ = nullptr;
  static inline QApplication* app_ = nullptr;
  static inline int argc_ = 1;
  static inline char program_[] = "tilewright_x_test";
  static inline char* argv_[] = {program_, nullptr};
};

TEST_F(RealX, PressOnATileAndReleaseOverACellDropsThere) {
  TForm1 form;
  TAboutBox about;
  form.set_about_box(&about);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(200);

  struct Case {
    const char* what;
    int from;  // image index
    QWidget* to;
    int cell;  // the cell to look at afterwards
    int code;  // what it then holds and shows
  };
  auto* wall = form.findChild<QWidget*>("Shape1");
  ASSERT_NE(wall, nullptr);
  const Case cases[] = {
      {"palette tile 60 onto cell 40", kFirstPaletteImage + 60, form.image(40), 40, 60},
      {"cell 40 onto cell 0", 40, form.image(0), 0, 60},
      {"refused over the wall bar", kFirstPaletteImage + 3, wall, 0, 60},
      {"refused over a palette tile", 0, form.image(kFirstPaletteImage + 5), 40, 60},
  };
  for (const Case& c : cases) {
    level::Cells before = form.MazeCells;
    real_drag(form.image(c.from), c.to);
    EXPECT_EQ(form.MazeCells[static_cast<std::size_t>(c.cell)], c.code) << c.what;
    int changed = 0;
    for (std::size_t k = 0; k < before.size(); ++k)
      changed += before[k] != form.MazeCells[k];
    EXPECT_LE(changed, 1) << c.what;
    QImage tile = form.image(kFirstPaletteImage + c.code)
                      ->picture()
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(form.image(c.cell)->picture().toImage().convertToFormat(QImage::Format_RGB32), tile)
        << c.what;
    EXPECT_EQ(on_screen(form.image(c.cell)), tile) << c.what << ": what the screen shows";
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "every drag ended";
}

// Runs xdotool with `arguments` while the window goes on handling events.
void xdotool(const QStringList& arguments) {
  QProcess process;
  process.start("xdotool", arguments);
  ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  QTest::qWait(200);
}

QStringList centre_of(QWidget* control) {
  QPoint at = control->mapToGlobal(control->rect().center());
  return {QString::number(at.x()), QString::number(at.y())};
}

// What the screen shows of the grid.
QImage grid_shot(TForm1& form) {
  QPoint at = form.image(0)->mapToGlobal(QPoint(0, 0));
  return form.screen()
      ->grabWindow(0, at.x(), at.y(), 512, 496)
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Whether every cell on the screen shows the picture of its code, waiting up to 3 seconds.
bool screen_shows_cells(TForm1& form) {
  return QTest::qWaitFor(
      [&] {
        QImage shot = grid_shot(form);
        for (int k = 0; k < kFirstPaletteImage; ++k) {
          QImage tile = form.image(kFirstPaletteImage + form.MazeCells[static_cast<std::size_t>(k)])
                            ->picture()
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
          if (shot.copy(16 * (k % 32), 16 * (k / 32), 16, 16) != tile)
            return false;
        }
        return true;
      },
      3000);
}

// The right button's painting and filling and the picks of the palette and the grid as a user's
// mouse and keyboard do them, each change checked on MazeCells and on the screen, then undone
// with Ctrl+Z.
TEST_F(RealX, RightButtonPicksPaintsFillsAndCtrlZUndoesEach) {
  TForm1 form;
  // Walls round a room of floor at columns 20 to 27, rows 14 to 19, to fill.
  level::Level room;
  for (int row = 13; row <= 20; ++row) {
    for (int column = 19; column <= 28; ++column) {
      bool edge = row == 13 || row == 20 || column == 19 || column == 28;
      room.cells[level::cell_index({column, row})] = edge ? level::kWall : level::kFloor;
    }
  }
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    if (room.cells[k] == level::kFloor &&
        !(k % 32 > 19 && k % 32 < 28 && k / 32 > 13 && k / 32 < 20))
      room.cells[k] = 6;
  }
  form.show_level(room);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::qWait(200);
  auto cell = [&](int column, int row) { return form.image(row * level::kColumns + column); };
  auto grid_on_screen = [&] { return grid_shot(form); };
  auto screen_matches_cells = [&] { return screen_shows_cells(form); };
  ASSERT_TRUE(screen_matches_cells()) << "after the Load";
  auto cursor_shows = [&](int code) {
    QImage tile = form.image(kFirstPaletteImage + code)
                      ->picture()
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    for (int k : {0, 500, 991}) {
      if (form.image(k)->cursor().pixmap().toImage().convertToFormat(QImage::Format_RGB32) != tile)
        return false;
    }
    return true;
  };
  // The pointer comes to the window over the grid: the cells show the brush, "Wall", as their
  // cursor.
  xdotool(QStringList{"mousemove", "--sync"} + centre_of(cell(5, 5)));
  EXPECT_TRUE(cursor_shows(level::kWall));

  QStringList pick = QStringList{"mousemove", "--sync"} +
                     centre_of(form.image(kFirstPaletteImage + 53)) + QStringList{"click", "3"};
  xdotool(pick);
  EXPECT_EQ(form.brush(), 53) << "a right-click on the key tile";
  EXPECT_TRUE(cursor_shows(53)) << "the cells' cursor";

  struct Case {
    const char* what;
    QStringList actions;
    std::vector<level::GridPoint> changed;  // cells that must then hold the key
  };
  std::vector<level::GridPoint> diagonal, rectangle, inside;
  for (int i = 2; i <= 12; ++i)
    diagonal.push_back({i, i});
  for (int row = 3; row <= 9; ++row) {
    for (int column = 20; column <= 28; ++column)
      rectangle.push_back({column, row});
  }
  for (int row = 14; row <= 19; ++row) {
    for (int column = 20; column <= 27; ++column)
      inside.push_back({column, row});
  }
  const Case cases[] = {
      {"a fast diagonal right-drag",
       QStringList{"mousemove", "--sync"} + centre_of(cell(2, 2)) + QStringList{"mousedown", "3"} +
           QStringList{"mousemove", "--sync"} + centre_of(cell(12, 12)) +
           QStringList{"mouseup", "3"},
       diagonal},
      {"a Shift+right-drag rectangle",
       QStringList{"mousemove", "--sync"} + centre_of(cell(28, 9)) +
           QStringList{"keydown", "shift", "mousedown", "3", "mousemove", "--sync"} +
           centre_of(cell(24, 6)) + QStringList{"mousemove", "--sync"} + centre_of(cell(20, 3)) +
           QStringList{"mouseup", "3", "keyup", "shift"},
       rectangle},
      {"a Ctrl+right-click fill",
       QStringList{"mousemove", "--sync"} + centre_of(cell(23, 16)) +
           QStringList{"keydown", "ctrl", "click", "3", "keyup", "ctrl"},
       inside},
      {"a right-click on one cell",
       QStringList{"mousemove", "--sync"} + centre_of(cell(7, 25)) + QStringList{"click", "3"},
       {{7, 25}}},
  };
  for (const Case& c : cases) {
    level::Cells before = form.MazeCells;
    QImage screen_before = grid_on_screen();
    xdotool(c.actions);
    level::Cells expected = before;
    for (level::GridPoint p : c.changed)
      expected[level::cell_index(p)] = 53;
    EXPECT_EQ(form.MazeCells, expected) << c.what;
    EXPECT_TRUE(screen_matches_cells()) << c.what << ": the screen";
    xdotool({"key", "ctrl+z"});
    EXPECT_EQ(form.MazeCells, before) << c.what << " undone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid_on_screen() == screen_before; }, 3000))
        << c.what << " undone: the screen";
  }
  EXPECT_EQ(form.brush(), 53);
  // Picking a cell's tile: the middle button, or a Ctrl+Shift+right-click.
  xdotool(QStringList{"mousemove", "--sync"} + centre_of(cell(3, 25)) + QStringList{"click", "2"});
  EXPECT_EQ(form.brush(), 6) << "a middle click on a cell of 6";
  EXPECT_TRUE(cursor_shows(6));
  xdotool(QStringList{"mousemove", "--sync"} + centre_of(cell(19, 13)) +
          QStringList{"keydown", "ctrl+shift", "click", "3", "keyup", "ctrl+shift"});
  EXPECT_EQ(form.brush(), level::kWall) << "a Ctrl+Shift+right-click on a wall";
  EXPECT_FALSE(form.stamp().has_value()) << "a pick, no stamp of one cell";
  EXPECT_EQ(form.history().undo_count(), 1u) << "picks change nothing";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A stamp as a user's mouse takes and places it: Ctrl+Shift+right-drag over a rectangle, its
// outline following the pointer, a right-click to put it down, Ctrl+Z to take it back.
TEST_F(RealX, CtrlShiftRightDragTakesAStampThatARightClickPlaces) {
  TForm1 form;
  level::Level start;
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    start.cells[k] = static_cast<level::TileCode>((k * 5) % level::kTileCount);
  form.show_level(start);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::qWait(200);
  auto cell = [&](int column, int row) { return form.image(row * level::kColumns + column); };
  auto grid_on_screen_matches = [&] { return screen_shows_cells(form); };

  xdotool(QStringList{"mousemove", "--sync"} + centre_of(cell(2, 3)) +
          QStringList{"keydown", "ctrl+shift", "mousedown", "3", "mousemove", "--sync"} +
          centre_of(cell(4, 4)) + QStringList{"mousemove", "--sync"} + centre_of(cell(5, 4)) +
          QStringList{"mouseup", "3", "keyup", "ctrl+shift"});
  ASSERT_TRUE(form.stamp().has_value()) << "no stamp taken";
  EXPECT_EQ(*form.stamp(), level::capture_stamp(start, {2, 3}, {5, 4}));
  EXPECT_EQ(form.history().undo_count(), 1u) << "taking a stamp is no step";

  xdotool(QStringList{"mousemove", "--sync"} + centre_of(cell(20, 20)));
  auto* preview = form.findChild<QWidget*>("StampPreview");
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  // A stamp of 4 x 2 has its anchor at (2, 1): it covers columns 18 to 21, rows 19 and 20.
  EXPECT_EQ(preview->geometry(), QRect(8 + 16 * 18, 24 + 16 * 19, 64, 32));

  level::EditHistory expected(start);
  expected.place_stamp(*form.stamp(), {20, 20});
  xdotool({"click", "3"});
  EXPECT_EQ(form.MazeCells, expected.level().cells);
  // Off the grid, so the outline no longer stands over the cells.
  xdotool(QStringList{"mousemove", "--sync"} + centre_of(form.image(kFirstPaletteImage)));
  EXPECT_FALSE(preview->isVisible());
  EXPECT_TRUE(grid_on_screen_matches()) << "the screen after the placement";
  xdotool({"key", "ctrl+z"});
  EXPECT_EQ(form.MazeCells, start.cells);
  EXPECT_TRUE(grid_on_screen_matches()) << "the screen after the undo";
}

// Where a file dialog opened and the name its name box offered.
struct DialogSeen {
  QString folder;
  QString name;
  bool shown = false;
};

// Watches for the file dialog that the next action opens and answers it as a user would, with
// real keys: the whole name box replaced by `answer` and Enter, or Escape for an empty answer.
void answer_next_file_dialog(DialogSeen& seen, const QString& answer) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
      return;
    // Without a window manager the new dialog takes the keyboard only when asked to.
    if (QApplication::activeWindow() != dialog) {
      dialog->activateWindow();
      return;
    }
    timer->stop();
    timer->deleteLater();
    seen.shown = true;
    seen.folder = dialog->directory().absolutePath();
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    seen.name = edit ? edit->text() : QString("(no name box)");
    // The name box's completion list would take the Enter that is meant for the dialog.
    if (edit)
      edit->setCompleter(nullptr);
    // Keys go to the window under the pointer when no window manager gives the focus.
    const QPoint centre = dialog->mapToGlobal(dialog->rect().center());
    QStringList keys = {"mousemove",
                        "--sync",
                        QString::number(centre.x()),
                        QString::number(centre.y()),
                        "sleep",
                        "0.3",
                        "key",
                        "ctrl+a"};
    if (answer.isEmpty()) {
      QProcess::startDetached("xdotool", keys + QStringList{"key", "Escape"});
      return;
    }
    // type takes every word after it: Enter is a second run.
    keys += QStringList{"type", "--delay", "10", answer};
    QProcess::startDetached("sh",
                            QStringList{"-c", "xdotool \"$@\" && xdotool key Return", "sh"} + keys);
  });
  timer->start();
}

// Save's dialog opens in the folder of the file the level came from (the command line, a Load
// through the real dialog, a drop) and offers the name last chosen in it; Ctrl+S writes the level
// back to its file without a dialog, and runs Save when the level has no file.
TEST_F(RealX, SaveOpensInTheFoldersOfTheLevelsFileAndCtrlSWritesItInPlace) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "first");
  std::filesystem::create_directories(dir.path() / "second");
  std::filesystem::create_directories(dir.path() / "third");
  const std::string named =
      dir.write("first/maze_042.lvl", test_support::pattern(level::kFileSize, 1));
  const std::string loaded = dir.write("second/b.lvl", test_support::pattern(level::kFileSize, 2));
  const std::string dropped = dir.write("third/c.lvl", test_support::pattern(level::kFileSize, 3));
  auto folder = [&](const char* name) {
    return QString::fromStdString((dir.path() / name).string());
  };
  TForm1 form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QWidget* save_button = form.findChild<QWidget*>("BitBtn2");
  QWidget* load_button = form.findChild<QWidget*>("BitBtn1");
  auto save_by_button = [&](const QString& answer) {
    DialogSeen seen;
    answer_next_file_dialog(seen, answer);
    xdotool(QStringList{"mousemove", "--sync"} + centre_of(save_button) +
            QStringList{"click", "1"});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return seen.shown && !QApplication::activeModalWidget(); }, 10000));
    return seen;
  };

  form.open_start_level(QString::fromStdString(named));
  DialogSeen seen = save_by_button(folder("first") + "/saved.lvl");
  EXPECT_EQ(seen.folder, folder("first")) << "after the command line";
  EXPECT_EQ(seen.name, "") << "nothing chosen in Save's dialog yet";
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "first" / "saved.lvl"));
  EXPECT_EQ(form.level_file(), folder("first") + "/saved.lvl");

  DialogSeen opened;
  answer_next_file_dialog(opened, QString::fromStdString(loaded));
  xdotool(QStringList{"mousemove", "--sync"} + centre_of(load_button) + QStringList{"click", "1"});
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return opened.shown && !QApplication::activeModalWidget(); }, 10000));
  ASSERT_EQ(form.level_file(), QString::fromStdString(loaded)) << "Load through its dialog";
  seen = save_by_button("");
  EXPECT_EQ(seen.folder, folder("second")) << "after a Load";
  EXPECT_EQ(seen.name, "saved.lvl") << "the name last chosen in Save's dialog";

  ASSERT_TRUE(form.open_dropped_level(QString::fromStdString(dropped)));
  seen = save_by_button("");
  EXPECT_EQ(seen.folder, folder("third")) << "after a drop";
  EXPECT_EQ(seen.name, "saved.lvl");

  // Ctrl+S: back into c.lvl, no dialog.
  form.check_box(1)->setChecked(!form.check_box(1)->isChecked());
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  DialogSeen none;
  answer_next_file_dialog(none, "");
  xdotool(QStringList{"mousemove", "--sync"} + centre_of(form.image(500)) +
          QStringList{"key", "ctrl+s"});
  EXPECT_FALSE(none.shown) << "Ctrl+S asked for a name";
  const level::LevelFile on_screen = level::serialize_level(form.level_on_screen());
  EXPECT_EQ(test_support::read_file(dropped),
            test_support::Bytes(on_screen.begin(), on_screen.end()));
  EXPECT_FALSE(form.level_changed());

  // After Clear the level has no file: Ctrl+S asks, as Save does.
  form.BitBtn3Click(nullptr);
  xdotool({"key", "ctrl+s"});
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return none.shown && !QApplication::activeModalWidget(); }, 10000));
  EXPECT_TRUE(none.shown) << "Ctrl+S after Clear";
  EXPECT_EQ(none.folder, folder("third")) << "the last file's folder still";
}

// The built TILEWRIGHT, running on the test's server until the test ends.
class Program {
 public:
  explicit Program(const QStringList& arguments) {
    process_.start(qEnvironmentVariable("DUNMARROW_BIN") + "/TILEWRIGHT", arguments);
  }
  ~Program() {
    process_.kill();
    process_.waitForFinished();
  }
  bool running() const { return process_.state() == QProcess::Running; }
  QString standard_error() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

 private:
  QProcess process_;
};

// Where the shown window titled exactly `title` sits on the screen, waiting up to `wait_ms`
// for one to appear; an empty rectangle when none does.
QRect window_titled(const QString& title, int wait_ms = 10000) {
  QRect found;
  (void)QTest::qWaitFor(
      [&] {
        QProcess xdotool;
        xdotool.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$",
                                  "getwindowgeometry", "--shell", "%@"});
        xdotool.waitForFinished();
        QString shell = QString::fromLocal8Bit(xdotool.readAllStandardOutput());
        auto value = [&](const char* name) {
          QRegularExpressionMatch m = QRegularExpression(QString("^%1=(\\d+)$").arg(name),
                                                         QRegularExpression::MultilineOption)
                                          .match(shell);
          return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        if (value("WIDTH") > 0)
          found = QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
        return !found.isEmpty();
      },
      wait_ms);
  return found;
}

TEST_F(RealX, ALevelFileNamedAtStartIsOnScreen) {
  test_support::TempDir dir;
  test_support::Bytes file(level::kFileSize, 0);
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    file[level::kHeaderSize + k] = static_cast<std::uint8_t>((k * 11) % level::kTileCount);
  std::string path = dir.write("named.lvl", file);
  // The tile pictures, from a window of this process.
  TForm1 form;
  Program program({"-platform", "xcb", QString::fromStdString(path)});

  QRect window = window_titled("Dunmarrow Maze Editor");
  ASSERT_FALSE(window.isEmpty()) << "the main window never showed";
  auto cells_match = [&] {
    QImage shot = QGuiApplication::primaryScreen()
                      ->grabWindow(0, window.x() + 8, window.y() + 24, 512, 496)
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    for (std::size_t k = 0; k < level::kCellCount; ++k) {
      QImage tile = form.image(kFirstPaletteImage + file[level::kHeaderSize + k])
                        ->picture()
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
      int x = static_cast<int>(16 * (k % 32)), y = static_cast<int>(16 * (k / 32));
      if (shot.copy(x, y, 16, 16) != tile)
        return false;
    }
    return true;
  };
  EXPECT_TRUE(QTest::qWaitFor(cells_match, 5000)) << "the screen does not show the level";
  EXPECT_TRUE(window_titled("Tilewright", 0).isEmpty()) << "an error box showed";
  EXPECT_TRUE(program.running());
}

TEST_F(RealX, AMissingFileNamedAtStartShowsTheErrorBoxOverTheWindow) {
  test_support::TempDir dir;
  Program program({QString::fromStdString(dir.file("missing.lvl"))});
  EXPECT_FALSE(window_titled("Tilewright").isEmpty()) << "no error box";
  EXPECT_FALSE(window_titled("Dunmarrow Maze Editor").isEmpty()) << "no main window behind it";
  EXPECT_TRUE(program.running());
}

// On a screen of 1024 x 768 a scale of 2 or more cannot be held: the window comes up at the
// largest scale that fits, 1, and standard error says so; a scale of 1 says nothing.
TEST_F(RealX, AScaleTheScreenCannotHoldGivesWayAndSaysSo) {
  struct Case {
    QStringList arguments;
    QString notice;
  };
  const Case cases[] = {
      {{"--scale", "2"},
       "TILEWRIGHT: --scale 2 does not fit the screen (1024 x 768); the window is shown at "
       "--scale 1.\n"},
      {{"--scale", "4"},
       "TILEWRIGHT: --scale 4 does not fit the screen (1024 x 768); the window is shown at "
       "--scale 1.\n"},
      {{"--scale", "1"}, ""},
  };
  for (const Case& c : cases) {
    Program program(c.arguments);
    QRect window = window_titled("Dunmarrow Maze Editor");
    ASSERT_FALSE(window.isEmpty()) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(window.size(), QSize(898, 574)) << "the design's window at scale 1";
    EXPECT_TRUE(program.running());
    // The program's own lines, without the toolkit's.
    QString own;
    for (const QString& text : program.standard_error().split('\n', Qt::SkipEmptyParts)) {
      if (text.startsWith("TILEWRIGHT"))
        own += text + "\n";
    }
    EXPECT_EQ(own.toStdString(), c.notice.toStdString());
  }
}

}  // namespace
