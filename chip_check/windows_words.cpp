/*
 * Words pass through in order, except that "/?" becomes "--help" and a wildcard operand is
 * replaced in place by the names it expands to; one failed expansion fails the whole call.
 */
#include <cctype>

#include "chip_check/chip_check.h"
#include "rom_files/command_line.h"

namespace chip_check {

namespace {

// pack's "7=maze.lvl": a slot's level, never a pattern of names.
bool is_slot_level(const std::string& word) {
  std::size_t digits = 0;
  while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits])))
    ++digits;
  // "12=a*.lvl" stops at index 2 on '=' and counts; "12" and "=a" do not.
  return digits > 0 && digits < word.size() && word[digits] == '=';
}

}  // namespace

rom::Result<std::vector<std::string>> windows_words(std::vector<std::string> words) {
  std::vector<std::string> out;
  bool operands_only = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string& word = words[i];
    if (word == "/?") {
      out.push_back("--help");
      continue;
    }
    if (word == "--")
      operands_only = true;
    // "-*.lvl" stays whole before a "--" and can be expanded after it.
    const bool option = !operands_only && word.starts_with("-");
    // The first word is the command.
    if (i == 0 || option || is_slot_level(word) || !files::has_wildcards(word)) {
      out.push_back(std::move(word));
      continue;
    }
    auto names = files::expand_wildcards(word);
    if (!names)
      return std::move(names.error());
    out.insert(out.end(), names.value().begin(), names.value().end());
  }
  return out;
}

}  // namespace chip_check
