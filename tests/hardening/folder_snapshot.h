// Everything about a folder's entries that a run may change, to tell afterwards exactly which
// files a run created, changed or removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hardening {

struct EntryState {
  char kind;  // 'f' regular file, 'd' folder, 'l' symbolic link, 'p' pipe, 'c' character device
  mode_t mode;
  uid_t owner;
  gid_t group;
  std::vector<std::uint8_t> bytes;  // a regular file's content
  std::string link;                 // a link's target
  dev_t device;                     // a device's number
  friend bool operator==(const EntryState&, const EntryState&) = default;
};

// Entry name relative to the folder -> its state; folders are walked, links not followed.
using Snapshot = std::map<std::string, EntryState>;

Snapshot snapshot_folder(const std::filesystem::path& dir);

// The names created, changed or removed from `before` to `after`, sorted.
std::vector<std::string> changed_entries(const Snapshot& before, const Snapshot& after);

}  // namespace hardening
