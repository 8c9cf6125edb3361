// Lint on attribute files: the faults the attribute editor refuses, one warning each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attribute_editor/core/attribute_file.h"
#include "rom_common/lint.h"
#include "tests/rom_common/level_bytes.h"

namespace {

using rom::LintKind;
using rom_common_test::Bytes;

Bytes no_choice(std::size_t size = attributes::kAttributeFileSize) {
  return Bytes(size, attributes::NoChoice);
}

// Unlike a check that stops at the first fault, the lint goes on, so one file can give several
// warnings. The expected kinds are compared as a list, which fixes their number and their order,
// size before positions.
TEST(AttributeLint, EachFaultIsOneWarningOfItsKind) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<LintKind> kinds;
  };
  Bytes chosen = no_choice();
  chosen[0] = 7;   // "Insane"
  chosen[8] = 6;   // "100%": an armor position, though the editor never writes one
  chosen[23] = 0;  // "None"
  Bytes two_bad = no_choice();
  // One past the end in each case: byte 4 has positions up to 7, byte 20 only up to 6.
  two_bad[4] = 8;
  two_bad[20] = 7;
  // Byte 9 still lies inside the ten bytes, so its value is checked although the file is too
  // short.
  Bytes short_and_bad = no_choice(10);
  short_and_bad[9] = 7;
  const Case cases[] = {
      {"nothing chosen", no_choice(), {}},
      {"choices at the ends of their lists", chosen, {}},
      {"two bytes beyond their lists", two_bad, {LintKind::kNotAPosition, LintKind::kNotAPosition}},
      {"short, with a bad armor byte",
       short_and_bad,
       {LintKind::kFileSize, LintKind::kNotAPosition}},
      {"one byte long", no_choice(25), {LintKind::kFileSize}},
      {"a level file's size", no_choice(1003), {LintKind::kFileSize}},
  };
  for (const Case& c : cases) {
    std::vector<LintKind> kinds;
    for (const rom::LintWarning& warning : rom::lint_attributes(c.bytes))
      kinds.push_back(warning.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

// Only the file name's last extension decides, in any letter case: the directory "dir.lvl" does
// not count, and "heroes.atr.bak" or a bare "atr" is read as a level.
TEST(AttributeLint, TheNameTellsAnAttributeFileFromALevel) {
  Bytes level = rom_common_test::clean_level();
  Bytes heroes = no_choice();
  EXPECT_TRUE(rom::lint_file("heroes.atr", heroes).empty());
  EXPECT_TRUE(rom::lint_file("dir.lvl/HEROES.ATR", heroes).empty());
  EXPECT_TRUE(rom::lint_file("maze.lvl", level).empty());
  // Each read as the other kind is wrong from its size on.
  for (const auto& [name, bytes] : {std::pair{"heroes.lvl", heroes},
                                    {"maze.atr", level},
                                    {"heroes.atr.bak", heroes},
                                    {"atr", heroes}}) {
    auto warnings = rom::lint_file(name, bytes);
    // Guards the access to the first warning; further ones may follow and are not compared.
    ASSERT_FALSE(warnings.empty()) << name;
    EXPECT_EQ(warnings[0].kind, LintKind::kFileSize) << name;
  }
}

}  // namespace
