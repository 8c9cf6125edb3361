// A window's Save that waits for another run's folder lock shows the wait in a window, which
// its Cancel ends: nothing is written, and the failure says the wait was cancelled. The lock
// is held by this process through a descriptor of its own, which the writer's lock conflicts
// with as with any other process's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "rom_files/safe_writer.h"
#include "tests/support/temp_dir.h"
#include "ui_common/error_box.h"
#include "ui_common/lock_wait_window.h"

namespace {

QProgressDialog* shown_wait() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QProgressDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

TEST(LockWaitWindow, ShowsTheWaitAndItsCancelGivesItUp) {
  test_support::TempDir dir;
  const std::string folder = dir.file("shared");
  std::filesystem::create_directory(folder);
  int held = ::open(folder.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);

  ui::LockWaitWindow window;
  QString said;
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    if (QProgressDialog* wait = shown_wait()) {
      said = wait->labelText();
      wait->cancel();
    }
  });
  cancel.start(50);
  const test_support::Bytes bytes(1003, 7);
  std::optional<files::WriteError> failed = files::write_file(folder + "/a.lvl", bytes);
  cancel.stop();
  ::close(held);

  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ECANCELED);
  EXPECT_EQ(said, QString::fromStdString("Waiting for " + folder +
                                         "/: another run is reading or writing there."));
  EXPECT_EQ(ui::io_error_message(*failed),
            QString::fromStdString("The wait for " + folder + "/ was cancelled"));
  EXPECT_EQ(shown_wait(), nullptr) << "the window goes with the wait";
  EXPECT_FALSE(std::filesystem::exists(folder + "/a.lvl"));
}

// A wait that ends by itself closes its window, and the Save goes on.
TEST(LockWaitWindow, GoesWhenTheLockComesFree) {
  test_support::TempDir dir;
  const std::string folder = dir.file("shared");
  std::filesystem::create_directory(folder);
  int held = ::open(folder.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);

  ui::LockWaitWindow window;
  bool seen = false;
  QTimer let_go;
  QObject::connect(&let_go, &QTimer::timeout, [&] {
    if (shown_wait() != nullptr && !seen) {
      seen = true;
      ::close(held);
      held = -1;
    }
  });
  let_go.start(50);
  const test_support::Bytes bytes(1003, 7);
  std::optional<files::WriteError> failed = files::write_file(folder + "/a.lvl", bytes);
  let_go.stop();
  if (held >= 0)
    ::close(held);

  EXPECT_FALSE(failed) << failed->reason();
  EXPECT_TRUE(seen);
  EXPECT_EQ(shown_wait(), nullptr);
  EXPECT_EQ(test_support::read_file(folder + "/a.lvl"), bytes);
}

}  // namespace
