/*
 * Checks the maze image in memory: levels are copied into fixed slots of an erased pair, which is
 * then split into the contents of two chip files. Slot k starts at pair offset 1024 * k; even pair
 * bytes go to chip a and odd ones to chip b. The later tests share a fixture with all sixteen
 * slots filled, and follow the bytes both into the chips and back through the stream decoder.
 */
#include "maze_builder/maze_rom_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "rom_common/maze_stream.h"
#include "tests/maze_builder/level_fixture.h"

namespace {

using maze_builder::MazeRomImage;
using maze_builder_test::level_bytes;
using test_support::Bytes;

// The view does not own its bytes, so the vector must outlive it and must hold at least 1003
// bytes; the size is not checked here.
std::span<const std::uint8_t, level::kFileSize> as_level(const Bytes& bytes) {
  return std::span<const std::uint8_t, level::kFileSize>(bytes.data(), level::kFileSize);
}

TEST(MazeRomImage, StartsErasedEverywhere) {
  MazeRomImage image;
  ASSERT_EQ(image.pair.size(), 32768u);
  for (std::size_t i = 0; i < image.pair.size(); ++i)
    ASSERT_EQ(image.pair.byte(i), 0xFF) << i;
}

TEST(PlaceLevel, CopiesTheFileIntoItsSlotAndNothingElse) {
  Bytes first = level_bytes(1);
  Bytes last = level_bytes(2);
  last[500] = 0x9C;  // not a tile code, yet copied as it stands
  MazeRomImage image;
  maze_builder::place_level(image, 0, as_level(first));
  maze_builder::place_level(image, 15, as_level(last));

  struct Span {
    std::size_t begin, end;  // image offsets, end exclusive
    const Bytes* level;      // nullptr: must still be erased
  };
  // The spans cover the whole image without a gap, so a stray write anywhere is caught. Slot 15
  // starts at 15 * 1024 = 0x3C00, and its 1003 level bytes end at 0x3FEB.
  const Span spans[] = {
      {0x0000, 0x03EB, &first},
      {0x03EB, 0x3C00, nullptr},
      {0x3C00, 0x3FEB, &last},
      {0x3FEB, 0x8000, nullptr},
  };
  for (const Span& s : spans) {
    for (std::size_t i = s.begin; i < s.end; ++i) {
      std::uint8_t want = s.level ? (*s.level)[i - s.begin] : 0xFF;
      ASSERT_EQ(image.pair.byte(i), want) << "image offset " << i;
    }
  }
}

// Slots count from 0, so 16 is the first one refused. The image must still equal a fresh pair,
// which means the check comes before any byte is written.
TEST(PlaceLevel, RefusesASlotPastTheSixteenth) {
  MazeRomImage image;
  Bytes level = level_bytes(3);
  EXPECT_THROW(maze_builder::place_level(image, 16, as_level(level)), std::out_of_range);
  EXPECT_EQ(image.pair, rom::RomPair(rom::kMazeChipSize));
}

class MazeChipFiles : public ::testing::Test {
 protected:
  MazeChipFiles() {
    for (unsigned k = 0; k < rom::kSlotCount; ++k) {
      levels_.push_back(level_bytes(k + 10));
      maze_builder::place_level(image_, k, as_level(levels_.back()));
    }
    // The chip contents are taken from the image as it stands at this call, so every slot must be
    // placed first.
    chips_ = maze_builder::maze_chip_files(image_);
  }

  std::vector<Bytes> levels_;
  MazeRomImage image_;
  maze_builder::ChipImages chips_;
};

// The image gives 16384 bytes per chip while a chip file has 32768, so the second half repeats the
// first.
TEST_F(MazeChipFiles, EachFileIsTheChipImageTwice) {
  for (const Bytes* chip : {&chips_.a, &chips_.b}) {
    ASSERT_EQ(chip->size(), 32768u);
    EXPECT_TRUE(std::equal(chip->begin(), chip->begin() + 16384, chip->begin() + 16384));
  }
  for (std::size_t m = 0; m < 16384; ++m) {
    ASSERT_EQ(chips_.a[m], image_.pair.byte(2 * m)) << m;
    ASSERT_EQ(chips_.b[m], image_.pair.byte(2 * m + 1)) << m;
  }
}

TEST_F(MazeChipFiles, RecordBytesLieAtTheirChipOffsets) {
  EXPECT_EQ(chips_.a[0], levels_[0][0]);
  EXPECT_EQ(chips_.b[0], levels_[0][1]);
  EXPECT_EQ(chips_.a[512], levels_[1][0]);
  EXPECT_EQ(chips_.b[512], levels_[1][1]);
  for (std::size_t k : {0u, 7u, 15u}) {
    for (std::size_t j = 0; j < level::kFileSize; ++j) {
      const Bytes& chip = j % 2 == 0 ? chips_.a : chips_.b;
      // Each chip holds every second byte, so a slot spans 512 bytes in it. Slot 7, byte 3 is pair
      // offset 7171, which is offset 512 * 7 + 1 = 3585 in chip b.
      std::size_t m = 512 * k + j / 2;
      ASSERT_EQ(chip[m], levels_[k][j]) << "slot " << k << " byte " << j;
      ASSERT_EQ(chip[16384 + m], levels_[k][j]) << "slot " << k << " byte " << j;
    }
  }
}

TEST_F(MazeChipFiles, EverySlotDecodesBackToItsLevel) {
  for (std::size_t k = 0; k < rom::kSlotCount; ++k) {
    SCOPED_TRACE(k);
    const std::size_t record = rom::kSlotSize * k;
    level::LevelHeader header;
    for (std::size_t i = 0; i < level::kHeaderSize; ++i)
      header.bytes[i] = image_.pair.byte(record + i);
    rom::Grid grid = rom::initial_grid();
    rom::DecodeResult result =
        rom::decode_maze_stream(image_.pair.bytes(), record + level::kHeaderSize, header, grid);
    // The test levels hold only codes below 64, each of which decodes to one cell. The 992 bytes
    // read therefore take the cursor from cell 32 to 1024.
    EXPECT_EQ(result.cursor, 1024u);
    EXPECT_EQ(result.bytes_read, level::kCellCount);

    // The parsed level has no row 0, so its cells are compared from grid cell 32 on, and the 32
    // cells before them must be the walls of the initial grid.
    level::Level want = level::parse_level(as_level(levels_[k]));
    EXPECT_EQ(header, want.header);
    EXPECT_TRUE(
        std::all_of(grid.begin(), grid.begin() + 32, [](auto c) { return c == level::kWall; }));
    EXPECT_TRUE(std::equal(want.cells.begin(), want.cells.end(), grid.begin() + 32));
  }
}

}  // namespace
