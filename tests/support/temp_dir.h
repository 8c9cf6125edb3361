// A scratch folder per test, removed afterwards, with small helpers to make and read files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Writes the bytes to a file in the folder and gives its full name.
  std::string write(const std::string& name, const Bytes& bytes) const;
  // The folder's entries, sorted, for "nothing else was created" checks.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

Bytes read_file(const std::string& path);
Bytes filled(std::size_t size, std::uint8_t value);
// Bytes whose value at offset i is (i * step + seed) mod 256: easy to tell apart.
Bytes pattern(std::size_t size, unsigned seed, unsigned step = 7);

}  // namespace test_support
