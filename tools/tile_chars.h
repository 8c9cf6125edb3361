// One printable character for each of the 64 tile codes, so a maze can be drawn as text (the
// sample mazes are written this way) and printed as a map. No two codes share a character.
#pragma once

#include <optional>
#include <string_view>

#include "level_editor/core/level.h"

namespace tools {

// Character n stands for tile code n: "." floor, "#" wall, "S" start, "X" exit, "-" and "|" the
// horizontal and vertical door, lower case monsters, upper case mostly generators.
inline constexpr std::string_view kTileChars =
    ".:#&?%*123!^;-|SX6gndlsaDAZIGHJNOMEQCLUVWYRquwT$BfFpPkvyotxi@0+=";
static_assert(kTileChars.size() == level::kTileCount);

constexpr char tile_char(level::TileCode code) {
  return code <= level::kMaxTileCode ? kTileChars[code] : ' ';
}

// The tile code that the character stands for, or nothing for a character of no tile.
constexpr std::optional<level::TileCode> tile_of_char(char c) {
  std::size_t at = kTileChars.find(c);
  if (at == std::string_view::npos)
    return std::nullopt;
  return static_cast<level::TileCode>(at);
}

}  // namespace tools
