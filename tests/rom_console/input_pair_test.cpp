#include "rom_console/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "rom_common/rom_pair.h"
#include "tests/support/console_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

// A pair is taken only when both images have the chip size the dialogue asks for; otherwise
// the dialogue stops after B with exit code 2, before anything is read.
TEST(PairSizes, APairIsTakenOnlyWhenBothHaveTheChipSize) {
  struct Case {
    std::size_t a, b, chip;
    bool taken;
  };
  const Case cases[] = {
      {16384, 16384, 16384, true},  {16383, 16383, 16384, false}, {32768, 32768, 16384, false},
      {16384, 16383, 16384, false}, {0, 16384, 16384, false},     {32768, 32768, 32768, true},
      {16384, 16384, 32768, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.chip));
    TempDir dir;
    std::string a = dir.write("a.bin", Bytes(c.a, 1));
    std::string b = dir.write("b.bin", Bytes(c.b, 2));
    std::istringstream in(a + "\n" + b + "\n");
    std::ostringstream out;
    console::PairNames names;
    int code = console::run_dialogue(in, out, [&](console::Console& console) {
      names = console::ask_input_pair(console, {"A?  ", "B?  ", c.chip});
    });
    EXPECT_EQ(code, c.taken ? console::kExitSuccess : console::kExitPairDamaged);
    EXPECT_EQ(out.str(), c.taken ? "A?  B?  " : "A?  B?  " + test_support::kDamaged);
    EXPECT_EQ(names.a, c.taken ? a : "");
    EXPECT_EQ(names.b, c.taken ? b : "");
  }
}

}  // namespace
