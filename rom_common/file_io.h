// Reading outside files, and telling whether two names lead to the same file. Failures carry
// the file's name and the operating system's reason; nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rom_common/bytes.h"

namespace rom {

// A read past the end of a file comes in as this value, as an erased EPROM reads.
inline constexpr std::uint8_t kPastEnd = 0xFF;

struct IoError {
  std::string path;
  std::string action;  // "open", "read", "write", "rename", ...
  int code = 0;        // errno; 0 when the failure is not the operating system's

  // "Is a directory" and the like: the operating system's reason.
  std::string reason() const;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(IoError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const IoError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, IoError> state_;
};

struct Prefix {
  Bytes bytes;          // always the requested count; missing bytes are kPastEnd
  std::size_t present;  // how many of them the file really held
};

// Opens `path` for reading only and reads its first `count` bytes. Fails on an open or read
// error (a folder fails with EISDIR); a short file is not a failure.
Result<Prefix> read_prefix(const std::string& path, std::size_t count);

// Whether two names lead to one file, however spelled ("./x", a symbolic link, a hard link).
// Names of files that do not exist yet are compared by their absolute, resolved form.
bool same_file(const std::string& a, const std::string& b);

}  // namespace rom
