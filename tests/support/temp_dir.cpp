/*
 * Makes a uniquely named folder under the system's temporary path, and removes it with its
 * contents when the object goes. Tests put files in with write(), look at the result with
 * entries() and read_file(), and get their bytes from filled() or pattern().
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a random name, made exclusively.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    auto name = std::filesystem::temp_directory_path() /
                ("dunmarrow-test-" + std::to_string(random() % 1000000000u));
    // False means the name is already taken, so the loop tries another and never adopts a folder
    // it didn't make.
    if (std::filesystem::create_directory(name))
      path_ = name;
  }
  if (path_.empty())
    throw std::runtime_error("cannot make a scratch folder");
#else
  std::string templ = (std::filesystem::temp_directory_path() / "dunmarrow-test-XXXXXX").string();
  // Replaces the X's in place, so `templ` holds the real name afterwards.
  if (::mkdtemp(templ.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = templ;
#endif
}

TempDir::~TempDir() {
  // Errors go here because a destructor must not throw.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The walk reaches a folder before its contents, so the rights are added in time for the next
    // increment to enter it.
    if (it->is_directory(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const {
  std::string full = file(name);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + full);
  return full;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes filled(std::size_t size, std::uint8_t value) {
  return Bytes(size, value);
}

Bytes pattern(std::size_t size, unsigned seed, unsigned step) {
  Bytes bytes(size);
  // With seed 3 and step 7, offset 36 gives 255 and offset 37 wraps to 6.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * step + seed);
  return bytes;
}

}  // namespace test_support
