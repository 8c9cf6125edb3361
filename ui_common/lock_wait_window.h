// A wait for another run's folder lock, shown in a window with a Cancel button while the file
// layer waits, so a window's Save never freezes silently: the file layer calls its hook from
// the waiting thread, and the window keeps the screen painted meanwhile.
#pragma once

#include <QString>
#include <memory>

#include "rom_files/file_io.h"

class QProgressDialog;

namespace ui {

// While it lives, every wait for a lock in this process is shown: a modal window, from one
// second into the wait until it ends, saying which folder it waits for; its Cancel gives the
// wait up (the write then fails with the wait's own reason, and writes nothing).
class LockWaitWindow {
 public:
  LockWaitWindow();
  ~LockWaitWindow();
  LockWaitWindow(const LockWaitWindow&) = delete;
  LockWaitWindow& operator=(const LockWaitWindow&) = delete;

 private:
  bool waiting(const files::LockWait& wait);

  std::unique_ptr<QProgressDialog> window_;
  files::ScopedLockWaitHook hook_;
};

// The window's text: "Waiting for shared/: another run is reading or writing there."
QString lock_wait_text(const files::LockWait& wait);

}  // namespace ui
