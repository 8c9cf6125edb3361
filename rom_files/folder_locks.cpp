#include "rom_files/folder_locks.h"

#include <algorithm>
#include <cerrno>

namespace files {

std::optional<FolderLocks::Held> FolderLocks::open_folder(const std::string& folder,
                                                          std::size_t index) {
  auto handle = os_.open(folder, OpenFor::kLocking);
  if (!handle)
    return std::nullopt;
  auto status = os_.status(handle.value);
  if (!status || !status.value.identified) {
    os_.release(handle.value);
    return std::nullopt;
  }
  return Held{status.value.id, handle.value, index};
}

// Tried without waiting, and again after a pause: a signal that comes just before a call that
// waits would not end its wait.
int FolderLocks::wait_for(Handle handle) {
  for (;;) {
    int code = os_.try_lock(handle, kind_);
    if (code == 0)
      return 0;
    if ((code != EWOULDBLOCK && code != EINTR) || os_.signal_came())
      return os_.signal_came() ? EINTR : code;
    os_.pause_briefly();
  }
}

std::optional<FolderLocks::Failure> FolderLocks::lock_all(const std::vector<std::string>& folders) {
  std::vector<Held> opened;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (auto held = open_folder(folders[i], i))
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
    os_.pause_briefly();
  }
}

void FolderLocks::add(const std::string& folder) {
  auto added = open_folder(folder, held_.size());
  if (!added)
    return;
  auto at = std::lower_bound(held_.begin(), held_.end(), *added);
  if (at != held_.end() && !(*added < *at)) {
    os_.release(added->handle);  // held already
    return;
  }
  held_.insert(at, *added);
  (void)wait_for(added->handle);
}

std::vector<Handle> FolderLocks::handles() const {
  std::vector<Handle> handles;
  for (const Held& held : held_)
    handles.push_back(held.handle);
  return handles;
}

void FolderLocks::release() {
  for (const Held& held : held_)
    os_.release(held.handle);
  held_.clear();
}

}  // namespace files
