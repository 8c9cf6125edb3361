// CHIP_HERO as built, fed on standard input in a folder of its own, as a user runs it: names
// relative to its working folder, one with a space, and a line ended by CR LF. Every other case
// runs as built too, beside the in-process run (chip_hero_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rom_console/console.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

constexpr std::size_t kChip = 32768;

class ChipHeroProgram : public ::testing::Test {
 protected:
  TempDir dir_;
  Bytes source_a_ = test_support::pattern(kChip, 0x41, 2);
  Bytes source_b_ = test_support::pattern(kChip, 0x53, 2);
  Bytes attributes_ = {7,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 5};

  void SetUp() override {
    dir_.write("orig 6a.bin", source_a_);
    dir_.write("orig6b.bin", source_b_);
    dir_.write("heroes.atr", attributes_);
  }
};

TEST_F(ChipHeroProgram, BannerPromptsAndPatchedImages) {
  // Names relative to the working folder, one with a space; the last answer ends in CR LF.
  auto run = test_support::run_program(test_support::built_program("CHIP_HERO"),
                                       "orig 6a.bin\norig6b.bin\nheroes.atr\nnew6a\nnew6b\r\n",
                                       dir_.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            test_support::chip_hero_text::banner() + test_support::chip_hero_text::kAllPrompts);

  Bytes want_a = source_a_;
  want_a[84] = 0x08;  // Verivod: Insane
  want_a[92] = 0x00;
  Bytes want_b = source_b_;
  want_b[84] = 0x00;
  want_b[92] = 0x00;
  want_b[2912] = 2;  // Elf: extra shot power Two to Three
  want_b[2918] = 1;
  EXPECT_EQ(test_support::read_file(dir_.file("new6a")), want_a);
  EXPECT_EQ(test_support::read_file(dir_.file("new6b")), want_b);
}

}  // namespace
