// The editor's three choice lists and its 24 boxes, one row per attribute file byte. The window
// builds its boxes from this table and the tests check it, so nothing is written twice.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "attribute_editor/core/attribute_file.h"

namespace attributes {

// A choice's value in the attribute file is its position in its list.
inline constexpr std::array<std::string_view, 8> kSpeedItems = {
    "Slug", "Slow", "Moderate", "Fast", "Fastest", "Thiefly", "Dizzy", "Insane",
};

// "50%" is followed directly by "100%".
inline constexpr std::array<std::string_view, 7> kArmorItems = {
    "0%", "10%", "20%", "30%", "40%", "50%", "100%",
};

inline constexpr std::array<std::string_view, 7> kShotPowerItems = {
    "None", "None to One", "One", "One to Two", "Two", "Two to Three", "Three",
};

// Every box has this size; its list items are kItemHeight high.
inline constexpr int kBoxWidth = 200;
inline constexpr int kBoxHeight = 24;
inline constexpr int kItemHeight = 16;

struct AttributeBox {
  int combo_box;                            // n of ComboBoxn
  std::string_view caption;                 // the text field's content before a choice
  std::span<const std::string_view> items;  // kSpeedItems, kArmorItems or kShotPowerItems
  bool enabled;                             // the armor boxes are not
  int left;                                 // position within the window
  int top;
};

// Index n is attribute file byte n; the tab order follows it too.
inline constexpr std::array<AttributeBox, kAttributeFileSize> kAttributeBoxes = {{
    {1, "Verivod Speed", kSpeedItems, true, 20, 25},
    {2, "Valkyrie Speed", kSpeedItems, true, 460, 25},
    {3, "Wizard Speed", kSpeedItems, true, 20, 150},
    {4, "Elf Speed", kSpeedItems, true, 460, 150},
    {5, "Verivod Extra Speed", kSpeedItems, true, 220, 25},
    {6, "Valkyrie Extra Speed", kSpeedItems, true, 660, 25},
    {7, "Wizard Extra Speed", kSpeedItems, true, 220, 150},
    {8, "Elf Extra Speed", kSpeedItems, true, 660, 150},
    {9, "Verivod Armor", kArmorItems, false, 20, 50},
    {10, "Valkyrie Armor", kArmorItems, false, 460, 50},
    {11, "Wizard Armor", kArmorItems, false, 20, 175},
    {12, "Elf Armor", kArmorItems, false, 460, 175},
    {13, "Verivod Extra Armor", kArmorItems, false, 220, 50},
    {14, "Valkyrie Extra Armor", kArmorItems, false, 660, 50},
    {15, "Wizard Extra Armor", kArmorItems, false, 220, 175},
    {16, "Elf Extra Armor", kArmorItems, false, 660, 175},
    {17, "Verivod  Shot Power", kShotPowerItems, true, 20, 75},  // two spaces, on purpose
    {18, "Valkyrie Shot Power", kShotPowerItems, true, 460, 75},
    {19, "Wizard Shot Power", kShotPowerItems, true, 20, 200},
    {20, "Elf Shot Power", kShotPowerItems, true, 460, 200},
    {21, "Verivod Extra Shot Power", kShotPowerItems, true, 220, 75},
    {22, "Valkyrie Extra Shot Power", kShotPowerItems, true, 660, 75},
    {23, "Wizard Extra Shot Power", kShotPowerItems, true, 220, 200},
    {24, "Elf Extra Shot Power", kShotPowerItems, true, 660, 200},
}};

}  // namespace attributes
