/*
 * Reads a strict subset of XPM: one character a pixel, and colours given as #RRGGBB or None. The
 * text reader pulls out the quoted strings and hands them to the line reader, which takes the
 * values line, the colour lines and the pixel rows in that order. Any departure from the form
 * gives nullopt and not a partial picture.
 */
#include "level_editor/core/xpm.h"

#include <array>
#include <cstddef>

namespace level {

namespace {

// Bounds the memory that a values line can ask for, at 4096 * 4096 pixels.
constexpr int kMaxSide = 4096;
// With at most 256 colours the highest index is 255, which fits the one byte stored for a pixel.
constexpr int kMaxColours = 256;

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return std::nullopt;
}

// Exactly four decimal numbers of at most five digits, separated by spaces.
std::optional<std::array<int, 4>> four_numbers(std::string_view line) {
  std::array<int, 4> numbers{};
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    // Stops a fifth number before it is written past the end of the array.
    if (count == numbers.size())
      return std::nullopt;
    int value = 0;
    int digits = 0;
    for (; at < line.size() && line[at] != ' '; ++at) {
      // Five digits reach 99999 at most, so the sum cannot overflow an int. A sign or a tab is
      // refused as well.
      if (line[at] < '0' || line[at] > '9' || ++digits > 5)
        return std::nullopt;
      value = value * 10 + (line[at] - '0');
    }
    numbers[count++] = value;
  }
  if (count != numbers.size())
    return std::nullopt;
  return numbers;
}

// "#RRGGBB" as a colour, "None" as none (transparent); false for any other text.
bool read_colour(std::string_view text, std::optional<Colour>& colour) {
  colour.reset();
  if (text == "None")
    return true;
  if (text.size() != 7 || text[0] != '#')
    return false;
  std::array<std::uint8_t, 3> channels{};
  for (std::size_t i = 0; i < channels.size(); ++i) {
    std::optional<int> high = hex_digit(text[1 + 2 * i]);
    std::optional<int> low = hex_digit(text[2 + 2 * i]);
    if (!high || !low)
      return false;
    // Two hex digits make one channel: "1F" gives 1 * 16 + 15 = 31.
    channels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  colour = Colour{channels[0], channels[1], channels[2]};
  return true;
}

}  // namespace

std::optional<XpmPicture> read_xpm_lines(std::span<const std::string_view> lines) {
  if (lines.empty())
    return std::nullopt;
  std::optional<std::array<int, 4>> values = four_numbers(lines[0]);
  if (!values)
    return std::nullopt;
  auto [width, height, colours, per_pixel] = *values;
  if (per_pixel != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      colours <= 0 || colours > kMaxColours) {
    return std::nullopt;
  }
  const auto first_row = static_cast<std::size_t>(1 + colours);
  // The count must match exactly, which keeps the indexing below in range. A picture of 16 rows
  // and 16 colours has 1 + 16 + 16 = 33 lines.
  if (lines.size() != first_row + static_cast<std::size_t>(height))
    return std::nullopt;

  XpmPicture picture;
  picture.width = width;
  picture.height = height;
  // "<char> c <colour>", exactly.
  std::array<int, 256> index_of;
  // -1 marks a character without a colour; it serves to find both repeated keys and unknown
  // pixels.
  index_of.fill(-1);
  for (std::size_t i = 1; i < first_row; ++i) {
    std::string_view line = lines[i];
    if (line.size() < 4 || line[1] != ' ' || line[2] != 'c' || line[3] != ' ')
      return std::nullopt;
    // A plain char may be negative, so it is made unsigned before it is used as an index.
    auto key = static_cast<unsigned char>(line[0]);
    std::optional<Colour> colour;
    if (!read_colour(line.substr(4), colour) || index_of[key] >= 0)
      return std::nullopt;
    // The index is taken before the colour is added, so the first colour line gets 0.
    index_of[key] = static_cast<int>(picture.colours.size());
    picture.colours.push_back(colour);
  }

  picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    std::string_view row = lines[first_row + y];
    if (row.size() != static_cast<std::size_t>(width))
      return std::nullopt;
    for (char c : row) {
      int index = index_of[static_cast<unsigned char>(c)];
      if (index < 0)
        return std::nullopt;
      picture.pixels.push_back(static_cast<std::uint8_t>(index));
    }
  }
  return picture;
}

std::optional<XpmPicture> read_xpm_text(std::string_view text) {
  std::vector<std::string_view> strings;
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find('"', at);
    if (open == std::string_view::npos)
      break;
    std::size_t close = text.find('"', open + 1);
    // An opening quote without a closing one ends the search, and the text after it is left out.
    if (close == std::string_view::npos)
      break;
    strings.push_back(text.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return read_xpm_lines(strings);
}

}  // namespace level
