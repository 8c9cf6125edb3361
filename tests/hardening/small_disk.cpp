#include "tests/hardening/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace hardening {

namespace {

constexpr std::size_t kPage = 4096;

// Enters a mount namespace of this process's own, once, with nothing shared back out of it, so
// the mounts below neither show nor stay outside it.
std::optional<std::string> enter_private_mounts() {
  static const std::optional<std::string> result = []() -> std::optional<std::string> {
    if (::unshare(CLONE_NEWNS) != 0)
      return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making mounts private: ") + std::strerror(errno);
    }
    return std::nullopt;
  }();
  return result;
}

// Writes one fill file of up to a page; gives the bytes it took.
std::size_t write_fill(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return 0;
  std::vector<char> page(kPage, 'f');
  ssize_t n = ::write(fd, page.data(), page.size());
  ::close(fd);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

SmallDisk::SmallDisk(const std::filesystem::path& dir) : dir_(dir) {
  unavailable_ = enter_private_mounts();
  if (!unavailable_ && ::mount("dunmarrow-small", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    unavailable_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  if (!unavailable_)
    ::umount2(dir_.c_str(), MNT_DETACH);
}

void SmallDisk::fill_leaving(std::size_t free_pages) {
  for (;;) {
    auto path = dir_ / ("fill-" + std::to_string(fill_files_));
    std::size_t took = write_fill(path);
    if (took == 0) {
      std::filesystem::remove(path);
      break;
    }
    ++fill_files_;
    if (took < kPage)
      break;
  }
  for (std::size_t freed = 0; freed < free_pages && fill_files_ > 0; ++freed) {
    std::filesystem::remove(dir_ / ("fill-" + std::to_string(--fill_files_)));
  }
}

void SmallDisk::empty() {
  while (fill_files_ > 0)
    std::filesystem::remove(dir_ / ("fill-" + std::to_string(--fill_files_)));
}

}  // namespace hardening
