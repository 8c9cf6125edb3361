// Drag and drop under a real X server, driven by real pointer events (XTest through xdotool):
// the path a user's mouse takes, which the offscreen tests cannot show. The test starts its
// own Xvfb on a free display and stops it afterwards.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "ui_common/application.h"
#include "ui_common/image.h"

namespace {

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

}  // namespace
