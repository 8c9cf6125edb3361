#include "rom_files/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "rom_files/platform.h"

namespace files {

namespace {

// The next code point of UTF-8 text, so that `?` stands for one character as the user sees it;
// a byte of no valid sequence counts as one.
std::size_t next_character(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  length = std::min(length, text.size() - at);
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<std::uint8_t>(text[at + i]) & 0xC0) != 0x80)
      return at + i;
  }
  return at + length;
}

// `pattern` against the whole of `name`, both already in the form names are compared in.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty())
    return name.empty();
  if (pattern[0] == '*') {
    for (std::size_t at = 0;; at = next_character(name, at)) {
      if (matches(pattern.substr(1), name.substr(at)))
        return true;
      if (at == name.size())
        return false;
    }
  }
  if (name.empty())
    return false;
  const std::size_t name_end = next_character(name, 0);
  if (pattern[0] == '?')
    return matches(pattern.substr(1), name.substr(name_end));
  const std::size_t pattern_end = next_character(pattern, 0);
  return pattern.substr(0, pattern_end) == name.substr(0, name_end) &&
         matches(pattern.substr(pattern_end), name.substr(name_end));
}

struct Part {
  std::string text;
  std::string separator;  // the one that follows it in the pattern, kept as the user wrote it
};

std::vector<Part> parts_of(const std::string& pattern) {
  std::vector<Part> parts;
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t end = pattern.find_first_of("/\\", start);
    if (end == std::string::npos) {
      parts.push_back({pattern.substr(start), ""});
      break;
    }
    parts.push_back({pattern.substr(start, end - start), pattern.substr(end, 1)});
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool has_wildcards(const std::string& word) {
  return word.find_first_of("*?") != std::string::npos;
}

rom::Result<std::vector<std::string>> expand_wildcards(const std::string& pattern) {
  Platform& os = system_platform();
  const std::vector<Part> parts = parts_of(pattern);
  // Each candidate is the pattern's text up to a part, with that part's separator.
  std::vector<std::string> found{""};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const bool last = i + 1 == parts.size();
    std::vector<std::string> next;
    for (const std::string& prefix : found) {
      if (!has_wildcards(part.text)) {
        next.push_back(prefix + part.text + part.separator);
        continue;
      }
      const std::string folder = prefix.empty() ? "." : prefix;
      auto kind = os.status(folder, true);
      if (!kind || kind.value.kind != FileKind::kFolder)
        continue;  // what is no folder holds no match
      auto entries = os.folder_entries(folder);
      if (!entries)
        return rom::IoError{folder, "list", entries.error};
      const std::string key = part.text == "*.*" ? "*" : os.name_key(part.text);
      std::vector<std::string> names;
      for (const std::string& entry : entries.value) {
        if (!matches(key, os.name_key(entry)))
          continue;
        auto status = os.status(prefix + entry, true);
        if (last || (status && status.value.kind == FileKind::kFolder))
          names.push_back(entry);
      }
      std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return std::pair(os.name_key(a), a) < std::pair(os.name_key(b), b);
      });
      for (const std::string& name : names)
        next.push_back(prefix + name + part.separator);
    }
    found = std::move(next);
  }
  // A plain part after a wildcard one names a file that need not be there.
  std::erase_if(found, [&](const std::string& name) { return !os.status(name, true); });
  if (found.empty())
    return rom::IoError{pattern, "match", ENOENT, "no file matches this name"};
  return found;
}

}  // namespace files
