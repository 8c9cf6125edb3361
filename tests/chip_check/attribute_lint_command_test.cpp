// `CHIP_CHECK lint` on attribute files: one line for each fault, the file's name in front.
#include <gtest/gtest.h>

#include <string>

#include "attribute_editor/core/attribute_file.h"
#include "chip_check/chip_check.h"
#include "tests/chip_check/fixtures.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::Outcome;
using chip_check_test::run;
using test_support::TempDir;

// Each byte is the "no choice" value, which lint accepts at every place, so one spoiled byte gives
// exactly one warning.
Bytes no_choice() {
  return Bytes(attributes::kAttributeFileSize, attributes::NoChoice);
}

TEST(AttributeLintCommand, PrefixesEachWarningWithItsFileAndSetsTheExitCode) {
  TempDir dir;
  std::string good = dir.write("good.atr", no_choice());
  Bytes bad_bytes = no_choice();
  // The list for byte 1 has positions 0 to 7, so 8 is the first value past its end.
  bad_bytes[1] = 8;
  std::string bad = dir.write("bad.atr", bad_bytes);
  std::string level = dir.write("maze.lvl", chip_check_test::clean_level());

  Outcome clean = run({"lint", good, level});
  EXPECT_EQ(clean.code, chip_check::kExitOk);
  EXPECT_EQ(clean.out, "0 warnings in 0 of 2 files\n");

  // The faulty file stands between two sound ones, so the exit code has to outlast the good file
  // that is read last.
  Outcome faulty = run({"lint", level, bad, good});
  EXPECT_EQ(faulty.code, chip_check::kExitFound);
  EXPECT_EQ(faulty.out, bad +
                            ": byte 1 (Valkyrie Speed) is 8; its list has positions 0 to 7, and "
                            "255 for no choice\n1 warning in 1 of 3 files\n");
  EXPECT_EQ(faulty.err, "");
}

}  // namespace
