// `CHIP_CHECK lint` on attribute files: the faults the attribute editor refuses, one line each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attribute_editor/core/attribute_file.h"
#include "chip_check/chip_check.h"
#include "rom_common/lint.h"
#include "tests/chip_check/fixtures.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::Outcome;
using chip_check_test::run;
using rom::LintKind;
using test_support::TempDir;

// With every byte at NoChoice, only a wrong size or a byte the case sets itself can bring a
// warning. The size can be given to make files that are too short or too long.
Bytes no_choice(std::size_t size = attributes::kAttributeFileSize) {
  return Bytes(size, attributes::NoChoice);
}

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
  // The lists differ in length: 7 is the last speed, so byte 0 may hold it, but it is already too
  // large for the shot power at byte 20.
  Bytes two_bad = no_choice();
  two_bad[4] = 8;
  two_bad[20] = 7;
  // A wrong size does not end the check: the bytes that are there are still judged, and the size
  // warning comes first.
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
    // Kinds are compared in order, so an extra, absent or swapped warning fails the case.
    std::vector<LintKind> kinds;
    for (const rom::LintWarning& warning : rom::lint_attributes(c.bytes))
      kinds.push_back(warning.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

// Only the ending of the last path part counts, in either letter case: "dir.lvl/HEROES.ATR" is an
// attribute file, while "heroes.atr.bak" and a bare "atr" are read as levels.
TEST(AttributeLint, TheNameTellsAnAttributeFileFromALevel) {
  Bytes level = chip_check_test::clean_level();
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
    // Stops here when there is no warning, since warnings[0] would then read past the end.
    ASSERT_FALSE(warnings.empty()) << name;
    EXPECT_EQ(warnings[0].kind, LintKind::kFileSize) << name;
  }
}

TEST(AttributeLintCommand, PrefixesEachWarningWithItsFileAndSetsTheExitCode) {
  TempDir dir;
  std::string good = dir.write("good.atr", no_choice());
  Bytes bad_bytes = no_choice();
  bad_bytes[1] = 8;
  std::string bad = dir.write("bad.atr", bad_bytes);
  std::string level = dir.write("maze.lvl", chip_check_test::clean_level());

  Outcome clean = run({"lint", good, level});
  EXPECT_EQ(clean.code, chip_check::kExitOk);
  EXPECT_EQ(clean.out, "0 warnings in 0 of 2 files\n");

  // The faulty file stands between two clean ones, which must add no line of their own. The
  // summary counts warnings and the files that have them separately, and a warning is a finding on
  // standard output, not an error on the error stream.
  Outcome faulty = run({"lint", level, bad, good});
  EXPECT_EQ(faulty.code, chip_check::kExitFound);
  EXPECT_EQ(faulty.out, bad +
                            ": byte 1 (Valkyrie Speed) is 8; its list has positions 0 to 7, and "
                            "255 for no choice\n1 warning in 1 of 3 files\n");
  EXPECT_EQ(faulty.err, "");
}

}  // namespace
