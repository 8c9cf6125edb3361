/*
 * Pads, checks and joins short texts for messages; padding widths are minimums, so a longer text
 * or number is never cut.
 */
#include "chip_check/text.h"

#include <algorithm>

#include "rom_common/maze_directory.h"

namespace chip_check {

std::string right(std::string_view text, std::size_t width) {
  // The sizes are compared before subtracting because they are unsigned: 5 characters in width 3
  // would wrap to a huge count, not -2.
  std::string padded(text.size() < width ? width - text.size() : 0, ' ');
  padded += text;
  return padded;
}

std::string right(std::uint64_t number, std::size_t width) {
  return right(std::to_string(number), width);
}

std::string left(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width)
    padded.append(width - padded.size(), ' ');
  return padded;
}

std::string zero_padded(std::uint64_t number, std::size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width)
    text.insert(0, width - text.size(), '0');
  return text;
}

bool is_decimal(std::string_view text, std::size_t most) {
  // The empty test is needed because all_of is true for an empty range.
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string hex_bytes(std::span<const std::uint8_t> bytes, std::size_t shown) {
  std::string text;
  // The smaller bound keeps the index inside the span when fewer than `shown` bytes exist.
  for (std::size_t i = 0; i < std::min(shown, bytes.size()); ++i) {
    if (i)
      text += ' ';
    text += rom::hex_digits(bytes[i], 2);
  }
  if (bytes.size() > shown)
    text += " ...";
  return text;
}

}  // namespace chip_check
