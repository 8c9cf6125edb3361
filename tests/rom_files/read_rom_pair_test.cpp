// A pair read from its two chip files: interleaved, a short image padded, a long one cut.
#include "rom_files/image_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "rom_common/rom_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

TEST(RomPair, InterleavesAEvenAndBOdd) {
  TempDir dir;
  Bytes a = test_support::pattern(rom::kProgramChipSize, 1);
  Bytes b = test_support::pattern(rom::kProgramChipSize, 100, 3);
  auto pair = files::read_rom_pair(dir.write("10A", a), dir.write("10B", b), rom::kProgramChipSize);
  ASSERT_TRUE(pair.ok());
  const rom::RomPair& p = pair.value();
  // Two chips of 16384 bytes. Byte i of the pair is byte i / 2 of A when i is even and of B when
  // odd, so 32766 is the last of A and 32767 the last of B.
  ASSERT_EQ(p.size(), 32768u);
  EXPECT_EQ(p.byte(0), a[0]);
  EXPECT_EQ(p.byte(1), b[0]);
  EXPECT_EQ(p.byte(2), a[1]);
  EXPECT_EQ(p.byte(32766), a[16383]);
  EXPECT_EQ(p.byte(32767), b[16383]);
}

TEST(RomPair, ShortImageReadsAsFFAndLongImageIsCut) {
  TempDir dir;
  Bytes a = test_support::filled(10, 0x00);
  Bytes b = test_support::pattern(40, 9);
  // With a chip size of 16, A lacks its bytes 10 to 15 and B loses its bytes 16 to 39. The pair is
  // 32 bytes whatever the files hold.
  auto pair = files::read_rom_pair(dir.write("a", a), dir.write("b", b), 16);
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair.value().byte(18), 0x00);           // A byte 9
  EXPECT_EQ(pair.value().byte(20), rom::kPastEnd);  // A byte 10, past its end
  EXPECT_EQ(pair.value().byte(31), b[15]);
  EXPECT_EQ(pair.value().size(), 32u);
}

TEST(RomPair, ReadingAFolderFails) {
  TempDir dir;
  std::string b = dir.write("b", Bytes(16, 1));
  // B is a whole image, so the failure can only come from the folder given as A, and the error
  // must name it.
  auto pair = files::read_rom_pair(dir.path().string(), b, 16);
  ASSERT_FALSE(pair.ok());
  EXPECT_EQ(pair.error().path, dir.path().string());
  EXPECT_EQ(pair.error().code, EISDIR);
}

}  // namespace
