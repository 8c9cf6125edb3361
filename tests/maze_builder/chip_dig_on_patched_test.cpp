// CHIP_DIG on a 10A/10B pair that CHIP_MAKE patched still reads mazes from 10A/10B: the
// builder's entries name the 5A/5B pair, of which the extractor uses only the low 12 bits.
#include <gtest/gtest.h>

#include "rom_console/console.h"
#include "tests/maze_builder/chip_make_fixture.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_program.h"

namespace {

using maze_builder_test::level_bytes;
using test_support::Bytes;

class ChipDigOnPatched : public maze_builder_test::ChipMakeRun {
 protected:
  maze_builder_test::Outcome run(const std::string& input) override {
    auto r =
        test_support::run_program(test_support::built_program("CHIP_MAKE"), input, dir_.path());
    return {r.exit_code, r.out};
  }
};

TEST_F(ChipDigOnPatched, Maze4ComesFromPairOffset0xC00OfTheProgramPair) {
  // A record of literal codes only at 0xC00 of the source pair, so it decodes exactly.
  Bytes record = test_support::pattern(level::kHeaderSize, 90, 17);
  for (std::size_t i = 0; i < level::kCellCount; ++i) {
    record.push_back(static_cast<std::uint8_t>((i * 5 + 3) % 64));
  }
  rom::RomPair source = source_pair();
  for (std::size_t i = 0; i < record.size(); ++i)
    source.set_byte(0xC00 + i, record[i]);
  source_a_.clear();
  source_b_.clear();
  rom::write_rom_pair(source, source_a_, source_b_);
  dir_.write("10A.bin", source_a_);
  dir_.write("10B.bin", source_b_);

  ASSERT_EQ(run("4\n" + answers(write_levels(4))).code, console::kExitSuccess);
  ASSERT_EQ(new_program().long_word(24), 0x00068C00u);

  auto dig = test_support::run_program(test_support::built_program("CHIP_DIG"),
                                       "new10A.bin\nnew10B.bin\nout.lvl\n4\n", dir_.path());
  ASSERT_EQ(dig.exit_code, console::kExitSuccess) << dig.out;
  EXPECT_NE(dig.out.find(test_support::chip_dig_text::kClean), std::string::npos) << dig.out;
  Bytes extracted = test_support::read_file(dir_.file("out.lvl"));
  EXPECT_EQ(extracted, record);
  EXPECT_NE(extracted, level_bytes(3));
}

}  // namespace
