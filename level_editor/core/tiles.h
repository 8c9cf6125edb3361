// The 64 tile names, as the editor's palette shows them in its hints.
#pragma once

#include <array>
#include <string_view>

#include "level_editor/core/level.h"

namespace level {

// The index is the tile code, so the order is fixed by the level format and a name may be reworded
// but not moved. One name too many fails to compile, but one too few does not: the names after the
// gap move down a code and the last becomes an empty view. Names are not unique, as 13 and 14
// show, so a name cannot be turned back into a code.
inline constexpr std::array<std::string_view, kTileCount> kTileNames = {
    "Floor",
    "Stun",
    "Wall",
    "Movable",
    "Secret",
    "Destructible",
    "Random",
    "Trap/Cycle/Alter 1",
    "Trap/Cycle/Alter 2",
    "Trap/Cycle/Alter 3",
    "Trap 1",
    "Trap 2",
    "Trap 3",
    "Door",  // 13: horizontal; the picture tells it from 14
    "Door",  // 14: vertical
    "Must Have A Start",
    "Must Have An Exit",
    "Exit To 6",
    "Ghost",
    "Grunt",
    "Demon",
    "Lobber",
    "Sorcerer",
    "Auxiliary Grunt",
    "Death",
    "Acid Puddle",
    "Super Sorcerer",
    "It",
    "Ghost Gen 1",
    "Ghost Gen 2",
    "Ghost Gen 3",
    "Grunt Gen 1",
    "Grunt Gen 2",
    "Grunt Gen 3",
    "Demon Gen 1",
    "Demon Gen 2",
    "Demon Gen 3",
    "Lobber Gen 1",
    "Lobber Gen 2",
    "Lobber Gen 3",
    "Sorcerer Gen 1",
    "Sorcerer Gen 2",
    "Sorcerer Gen 3",
    "Auxiliary Grunt Gen 1",
    "Auxiliary Grunt Gen 2",
    "Auxiliary Grunt Gen 3",
    "Treasure",
    "Locked Treasure",
    "Bag'o'Gold",
    "Destructible Food",
    "Indestructible Food",
    "Destructible Potion",
    "Indestructible Potion",
    "Key",
    "Invisibility",
    "Repulsiveness",
    "Reflective Shots",
    "Transportability",
    "Super Shots",
    "Invulnerability",
    "Put Dragon On Lower Left Of 2x2 Area",
    "Do Not Use",
    "Transporter",
    "Field Hub",
};

inline constexpr TileCode kStartTile = 15;
inline constexpr TileCode kExitTile = 16;
// The turning code in stamp.cpp looks for this code to keep a dragon's 2 x 2 area together.
inline constexpr TileCode kDragonTile = 60;
inline constexpr TileCode kDoNotUseTile = 61;

}  // namespace level
