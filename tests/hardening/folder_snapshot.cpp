/*
 * Records a folder tree as a map from relative path to entry state, and lists the names that
 * differ between two such maps. Tests take one snapshot before an action and one after, so an
 * empty list means no recorded property changed. Times are not recorded, so a rewrite with the
 * same bytes goes unseen.
 */
#include "tests/hardening/folder_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace hardening {

namespace {

void walk(const std::filesystem::path& root, const std::filesystem::path& dir, Snapshot& out) {
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    const std::filesystem::path& path = item.path();
    struct stat st {};
    // lstat describes a link itself, so links are never followed and a link loop does no harm.
    if (::lstat(path.c_str(), &st) != 0)
      throw std::runtime_error("cannot examine " + path.string());
    // The mask drops the type bits, so 0100604 becomes 0604; kind holds the type.
    EntryState state{'?', static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid, {}, {}, 0};
    if (S_ISREG(st.st_mode)) {
      state.kind = 'f';
      state.bytes = test_support::read_file(path.string());
    } else if (S_ISDIR(st.st_mode)) {
      state.kind = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      state.kind = 'l';
      state.link = std::filesystem::read_symlink(path).string();
    } else if (S_ISFIFO(st.st_mode)) {
      state.kind = 'p';
    } else if (S_ISCHR(st.st_mode)) {
      state.kind = 'c';
      state.device = st.st_rdev;
    }
    out.emplace(path.lexically_relative(root).string(), state);
    if (state.kind == 'd')
      walk(root, path, out);
  }
}

}  // namespace

Snapshot snapshot_folder(const std::filesystem::path& dir) {
  Snapshot snapshot;
  walk(dir, dir, snapshot);
  return snapshot;
}

std::vector<std::string> changed_entries(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [name, state] : after) {
    auto old = before.find(name);
    if (old == before.end() || !(old->second == state))
      changed.push_back(name);
  }
  // Only removed names are added here, so none is listed twice.
  for (const auto& [name, state] : before) {
    if (after.count(name) == 0)
      changed.push_back(name);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

}  // namespace hardening
