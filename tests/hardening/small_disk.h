// A 64 KiB file system of the test's own, for runs that fill the disk: a tmpfs mounted on a
// folder inside a private mount namespace, which this process enters and its children share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hardening {

class SmallDisk {
 public:
  // Mounts the tmpfs on `dir` (which must exist). available() tells whether that worked.
  explicit SmallDisk(const std::filesystem::path& dir);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Nothing when mounted; otherwise why not (no right to unshare or mount).
  const std::optional<std::string>& unavailable() const { return unavailable_; }

  // Fills the disk with files named fill-N until no byte is left, then removes enough of them
  // to leave `free_pages` pages of 4096 bytes free.
  void fill_leaving(std::size_t free_pages);
  // Removes the fill files.
  void empty();

 private:
  std::filesystem::path dir_;
  std::optional<std::string> unavailable_;
  int fill_files_ = 0;
};

}  // namespace hardening
