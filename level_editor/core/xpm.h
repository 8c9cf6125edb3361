// The suite's one reader of XPM pictures, the form all its pictures are drawn in: the editors
// show them (through ui_common) and CHIP_CHECK draws mazes with the tiles. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace level {

struct Colour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// A picture as its colour table and one table index a pixel.
struct XpmPicture {
  int width = 0;
  int height = 0;
  std::vector<std::optional<Colour>> colours;  // in colour-line order; none: "None", transparent
  std::vector<std::uint8_t> pixels;            // pixel (x, y) is element y * width + x
};

// Takes the quoted strings of an XPM picture in order, without their quotes: a values line
// "width height colours 1" (at most 4096 x 4096 pixels, 1 to 256 colours), one line
// "<char> c <colour>" a colour, each colour "#RRGGBB" or "None", then one row a line, one
// character a pixel. Gives the picture, or nothing for any other form and any malformed or
// missing line, or a line too many. Never reads outside the strings.
std::optional<XpmPicture> read_xpm_lines(std::span<const std::string_view> lines);

// The same for the text of an XPM file: its quoted strings, in order, are the lines; a string
// without its closing quote ends the text.
std::optional<XpmPicture> read_xpm_text(std::string_view text);

}  // namespace level
