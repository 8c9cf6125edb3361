/*
 * Tests how two chip images become one RomPair and go back to two chips: chip A supplies the even
 * offsets and chip B the odd ones. The first tests build pairs from files or from bytes in memory
 * and read them by byte, word and long word, also past the end. The last drives the console
 * dialogue, which takes two file names and accepts them by file size.
 */
#include "rom_common/rom_pair.h"
#include "rom_files/image_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "rom_console/console.h"
#include "tests/support/console_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

TEST(RomPair, InterleavesAEvenAndBOdd) {
  TempDir dir;
  Bytes a = test_support::pattern(rom::kProgramChipSize, 1);
  Bytes b = test_support::pattern(rom::kProgramChipSize, 100, 3);
  auto pair = rom::read_rom_pair(dir.write("10A", a), dir.write("10B", b), rom::kProgramChipSize);
  ASSERT_TRUE(pair.ok());
  const rom::RomPair& p = pair.value();
  ASSERT_EQ(p.size(), 32768u);
  EXPECT_EQ(p.byte(0), a[0]);
  EXPECT_EQ(p.byte(1), b[0]);
  EXPECT_EQ(p.byte(2), a[1]);
  EXPECT_EQ(p.byte(32766), a[16383]);
  EXPECT_EQ(p.byte(32767), b[16383]);
}

TEST(RomPair, WordsAreBigEndian) {
  // Index i of a chip lands at pair offset 2i for A and 2i + 1 for B. Index 3 therefore makes the
  // word at offset 6, 0x1234, and index 4 the two bytes after it.
  Bytes a(16, 0), b(16, 0);
  a[3] = 0x12;
  b[3] = 0x34;
  a[4] = 0x56;
  b[4] = 0x78;
  auto p = rom::RomPair::from_chips(a, b);
  EXPECT_EQ(p.word(6), 0x1234);
  EXPECT_EQ(p.long_word(6), 0x12345678u);

  rom::RomPair q(16);
  q.set_long_word(12, 0x00068C00);
  EXPECT_EQ(q.byte(12), 0x00);
  EXPECT_EQ(q.byte(13), 0x06);
  EXPECT_EQ(q.byte(14), 0x8C);
  EXPECT_EQ(q.byte(15), 0x00);
}

TEST(RomPair, ReadsPastTheImageGivePastEndValue) {
  rom::RomPair p(4);
  p.set_byte(7, 0x11);
  EXPECT_EQ(p.byte(7), 0x11);
  EXPECT_EQ(p.byte(8), rom::kPastEnd);
  // The word straddles the end: its high byte is the last real one, 0x11, and its low byte is the
  // past-end value.
  EXPECT_EQ(p.word(7), 0x11FF);
}

TEST(RomPair, ShortImageReadsAsFFAndLongImageIsCut) {
  TempDir dir;
  Bytes a = test_support::filled(10, 0x00);
  Bytes b = test_support::pattern(40, 9);
  // The chip size of 16 sets the pair's size to 32, not the files' lengths of 10 and 40. B's byte
  // 15, at pair offset 31, is the last one kept.
  auto pair = rom::read_rom_pair(dir.write("a", a), dir.write("b", b), 16);
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair.value().byte(18), 0x00);           // A byte 9
  EXPECT_EQ(pair.value().byte(20), rom::kPastEnd);  // A byte 10, past its end
  EXPECT_EQ(pair.value().byte(31), b[15]);
  EXPECT_EQ(pair.value().size(), 32u);
}

TEST(RomPair, ReadingAFolderFails) {
  TempDir dir;
  std::string b = dir.write("b", Bytes(16, 1));
  auto pair = rom::read_rom_pair(dir.path().string(), b, 16);
  ASSERT_FALSE(pair.ok());
  // The error names the path that failed, here the one given for chip A.
  EXPECT_EQ(pair.error().path, dir.path().string());
  EXPECT_EQ(pair.error().code, EISDIR);
}

TEST(RomPair, WriteAppendsEachChipOnce) {
  Bytes a = test_support::pattern(8, 1);
  Bytes b = test_support::pattern(8, 50);
  auto p = rom::RomPair::from_chips(a, b);
  Bytes out_a, out_b;
  rom::write_rom_pair(p, out_a, out_b);
  EXPECT_EQ(out_a, a);
  EXPECT_EQ(out_b, b);
  // The second call must leave the first 8 bytes in place and add the same 8 after them.
  rom::write_rom_pair(p, out_a, out_b);
  ASSERT_EQ(out_a.size(), 16u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), out_a.begin() + 8));
}

// A pair is taken only when both images have the chip size the dialogue asks for; otherwise
// the dialogue stops after B with exit code 2, before anything is read.
TEST(PairSizes, APairIsTakenOnlyWhenBothHaveTheChipSize) {
  struct Case {
    std::size_t a, b, chip;
    bool taken;
  };
  // Equal sizes do not suffice: two files of 32768 bytes are refused for a 16384 chip and accepted
  // for a 32768 one.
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
    // Declared outside the callback so it can be checked after the dialogue has ended. It stays
    // empty when the pair is refused.
    rom::PairNames names;
    int code = rom::run_dialogue(in, out, [&](rom::Console& console) {
      names = rom::ask_input_pair(console, {"A?  ", "B?  ", c.chip});
    });
    EXPECT_EQ(code, c.taken ? rom::kExitSuccess : rom::kExitPairDamaged);
    EXPECT_EQ(out.str(), c.taken ? "A?  B?  " : "A?  B?  " + test_support::kDamaged);
    EXPECT_EQ(names.a, c.taken ? a : "");
    EXPECT_EQ(names.b, c.taken ? b : "");
  }
}

}  // namespace
