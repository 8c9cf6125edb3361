/*
 * Asks for two chip images, an attribute file and two output names, patches copies of the images
 * in memory and hands both to one write at the end. The names are all collected before any
 * contents are read. The dialogue itself returns nothing; the exit code comes from run_dialogue.
 */
#include "attribute_patcher/chip_hero.h"

#include <array>
#include <string>
#include <string_view>

#include "attribute_editor/core/attribute_file.h"
#include "rom_common/hero_patch.h"
#include "rom_console/console.h"

namespace patcher {

namespace {

constexpr std::array<std::string_view, 6> kBanner = {
    "CHIP_HERO (prototype version)\n",
    "This program creates two new ROMs to be placed in board locations\n",
    "6A and 6B.  Using a .atr file you create with the attribute\n",
    "editor, this program patches the ROM tables.\n",
    console::kBugReportLine,
    "To use this program, you must have an image of ROM 6A and 6B.\n\n",
};

constexpr console::PairPrompts kSourcePrompts{
    "Enter the file name of the original ROM 6A:  ",
    "Enter the file name of the original ROM 6B:  ", rom::kHeroChipSize};

void dialogue(console::Console& console) {
  for (std::string_view line : kBanner)
    console.write(line);

  console::PairNames sources = console::ask_input_pair(console, kSourcePrompts);
  std::string attribute_name = console::ask_line(console, "Enter the attribute file name:  ");
  // Done before the new names are asked for, so a missing attribute file ends the dialogue early;
  // the size found here goes on to read_input.
  const std::uint64_t attribute_size =
      console::locate_or_stop(console, attribute_name, console::kExitAttributeNotFound);
  std::string new_a = console::ask_line(console, "Enter a name for the new ROM 6A:  ");
  std::string new_b = console::ask_line(console, "Enter a name for the new ROM 6B:  ");

  // Each new image is its source's first 32768 bytes (0xFF past a short end), patched in
  // memory, so nothing reaches the disk until both are complete.
  console::PairBytes chips = console::read_pair(console, sources, rom::kHeroChipSize);
  rom::Bytes& chip_a = chips.a;
  rom::Bytes& chip_b = chips.b;
  files::Prefix attribute_bytes =
      console::read_input(console, attribute_name, attributes::kAttributeFileSize, attribute_size);
  // A short file is accepted: 10 bytes give the first 10 positions and NoChoice for the other 14,
  // whose attributes stay as they are.
  attributes::AttributeFile file = attributes::parse_attribute_file(
      std::span(attribute_bytes.bytes.data(), attribute_bytes.present));

  rom::patch_hero_chips(file, rom::HeroChip(chip_a.data(), rom::kHeroChipSize),
                        rom::HeroChip(chip_b.data(), rom::kHeroChipSize));

  // The input names go along so that an output naming one of them can be refused.
  const std::array<std::string, 3> inputs = {sources.a, sources.b, attribute_name};
  const std::array<files::OutputFile, 2> outputs = {{{new_a, chip_a}, {new_b, chip_b}}};
  console::write_outputs(console, inputs, outputs);
}

}  // namespace

int chip_hero(std::istream& in, std::ostream& out) {
  return console::run_dialogue(in, out, dialogue);
}

}  // namespace patcher
