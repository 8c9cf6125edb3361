#include "rom_files/folder_locks.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "rom_files/file_io.h"

namespace files {

std::optional<FolderLocks::Held> FolderLocks::open_folder(const std::string& folder,
                                                          std::size_t index,
                                                          const std::string& shown) {
  auto handle = os_.open(folder, OpenFor::kLocking);
  if (!handle)
    return std::nullopt;
  auto status = os_.status(handle.value);
  if (!status || !status.value.identified) {
    os_.release(handle.value);
    return std::nullopt;
  }
  return Held{status.value.id, handle.value, index, shown};
}

namespace {

// One wait for a lock, from its first try: how long it has lasted, whether the hook has been
// told, and when it must end.
class Wait {
 public:
  explicit Wait(Platform& os) : os_(os), start_(monotonic_ms()), limit_(wait_limit_ms()) {}
  ~Wait() {
    if (told_)
      (void)tell_lock_wait(LockWait{shown_, monotonic_ms() - start_, limit_, false, true});
  }
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // After a try that found the lock taken: 0 once it has paused to try again, else the code
  // that ends the wait.
  int pause(const std::string& shown) {
    const std::int64_t waited = monotonic_ms() - start_;
    if (waited >= limit_)
      return ETIMEDOUT;
    if (waited >= kLockWaitToldAfterMs) {
      const bool first = !told_;
      told_ = true;
      shown_ = shown;
      if (!tell_lock_wait(LockWait{shown, waited, limit_, first, false}))
        return ECANCELED;
    }
    os_.pause_briefly();
    return 0;
  }

 private:
  Platform& os_;
  std::int64_t start_;
  std::int64_t limit_;
  bool told_ = false;
  std::string shown_;  // the folder last told of
};

}  // namespace

// Tried without waiting, and again after a pause: a signal that comes just before a call that
// waits would not end its wait.
int FolderLocks::wait_for(Handle handle, const std::string& shown) {
  Wait wait(os_);
  for (;;) {
    int code = os_.try_lock(handle, kind_);
    if (code == 0)
      return 0;
    if ((code != EWOULDBLOCK && code != EINTR) || os_.signal_came())
      return os_.signal_came() ? EINTR : code;
    if (int ended = wait.pause(shown))
      return ended;
  }
}

std::optional<FolderLocks::Failure> FolderLocks::lock_all(const std::vector<std::string>& folders,
                                                          const std::vector<std::string>& shown) {
  std::vector<Held> opened;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (auto held = open_folder(folders[i], i, shown[i]))
      opened.push_back(*held);
  }
  std::stable_sort(opened.begin(), opened.end());
  for (std::size_t i = 0; i < opened.size(); ++i) {
    if (i > 0 && !(opened[i - 1] < opened[i])) {
      os_.release(opened[i].handle);
      continue;
    }
    held_.push_back(opened[i]);
  }
  // All or none: a lock that another holds lets every one taken go again, so this run never
  // waits while it holds one, and a reader that holds its folders in any order is never kept
  // waiting by it for ever.
  Wait wait(os_);
  for (;;) {
    std::size_t taken = 0;
    int code = 0;
    while (taken < held_.size() && (code = os_.try_lock(held_[taken].handle, kind_)) == 0)
      ++taken;
    if (taken == held_.size())
      return std::nullopt;
    if ((code != EWOULDBLOCK && code != EINTR) || os_.signal_came())
      return Failure{held_[taken].index, os_.signal_came() ? EINTR : code};
    for (std::size_t i = 0; i < taken; ++i)
      (void)os_.unlock(held_[i].handle);
    const std::size_t index = held_[taken].index;
    if (int ended = wait.pause(shown[index])) {
      release();
      return Failure{index, ended};
    }
  }
}

int FolderLocks::add(const std::string& folder, const std::string& shown) {
  auto added = open_folder(folder, held_.size(), shown);
  if (!added)
    return 0;
  auto at = std::lower_bound(held_.begin(), held_.end(), *added);
  if (at != held_.end() && !(*added < *at)) {
    os_.release(added->handle);  // held already
    return 0;
  }
  if (int ended = wait_for(added->handle, shown)) {
    os_.release(added->handle);
    return ended;
  }
  held_.insert(at, *added);
  return 0;
}

std::vector<Handle> FolderLocks::handles() const {
  std::vector<Handle> handles;
  for (const Held& held : held_)
    handles.push_back(held.handle);
  return handles;
}

std::vector<std::string> FolderLocks::shown() const {
  std::vector<std::string> shown;
  for (const Held& held : held_)
    shown.push_back(held.shown);
  return shown;
}

void FolderLocks::release() {
  for (const Held& held : held_)
    os_.release(held.handle);
  held_.clear();
}

}  // namespace files
