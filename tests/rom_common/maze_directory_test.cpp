#include "rom_common/maze_directory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

rom::RomPair pair_with_entry(int maze, std::uint32_t entry) {
  rom::RomPair pair(rom::kProgramChipSize);
  pair.set_long_word(rom::directory_entry_offset(maze), entry);
  return pair;
}

TEST(MazeDirectory, EntriesRunFromOffset12To479) {
  EXPECT_EQ(rom::directory_entry_offset(1), 12u);
  EXPECT_EQ(rom::directory_entry_offset(117), 476u);
}

TEST(MazeDirectory, BankBoundaries) {
  struct Case {
    int maze;
    std::size_t base;
  };
  const Case cases[] = {{1, 0x0000},  {17, 0x0000},  {18, 0x1000},  {33, 0x1000},
                        {34, 0x2000}, {48, 0x2000},  {49, 0x3000},  {63, 0x3000},
                        {64, 0x4000}, {77, 0x4000},  {78, 0x5000},  {89, 0x5000},
                        {90, 0x6000}, {106, 0x6000}, {107, 0x7000}, {117, 0x7000}};
  for (const Case& c : cases) {
    auto offset = rom::maze_record_offset(pair_with_entry(c.maze, 0x123), c.maze);
    ASSERT_TRUE(offset) << c.maze;
    EXPECT_EQ(*offset, c.base + 0x123) << c.maze;
  }
}

// Every maze's record is read from its bank: with entries of 0, mazes 1 to 117 land on the
// eight bank bases in order, as many on each as the bank holds, and no number outside has one.
TEST(MazeDirectory, EveryMazeReadsFromItsBank) {
  rom::RomPair pair(rom::kProgramChipSize);
  for (int maze = 1; maze <= 117; ++maze)
    pair.set_long_word(rom::directory_entry_offset(maze), 0);
  std::vector<int> per_bank(8, 0);
  std::size_t last_base = 0;
  for (int maze = 1; maze <= 117; ++maze) {
    auto offset = rom::maze_record_offset(pair, maze);
    ASSERT_TRUE(offset) << maze;
    ASSERT_EQ(*offset % 0x1000, 0u) << maze;
    ASSERT_GE(*offset, last_base) << maze << ": banks run in maze order";
    last_base = *offset;
    ++per_bank.at(*offset / 0x1000);
  }
  EXPECT_EQ(per_bank, (std::vector<int>{17, 16, 15, 15, 14, 12, 17, 11}));
  for (int maze : {0, 118, -1})
    EXPECT_FALSE(rom::maze_record_offset(pair, maze)) << maze;
}

TEST(MazeDirectory, OnlyTheLow12BitsOfAnEntryCount) {
  EXPECT_EQ(rom::maze_record_offset(pair_with_entry(2, 0x00068400), 2), 0x400u);
  EXPECT_EQ(rom::maze_record_offset(pair_with_entry(2, 0x0004F400), 2), 0x400u);
  EXPECT_EQ(rom::maze_record_offset(pair_with_entry(2, 0xFFFFF400), 2), 0x400u);
}

TEST(MazeDirectory, WorkedExampleOfMaze20) {
  rom::RomPair pair = pair_with_entry(20, 0x00041ABC);
  for (std::size_t i = 0; i < 11; ++i) {
    pair.set_byte(0x1ABC + i, static_cast<std::uint8_t>(0xA0 + i));
  }
  auto offset = rom::maze_record_offset(pair, 20);
  ASSERT_EQ(offset, 0x1ABCu);
  auto header = rom::read_record_header(pair, *offset);
  EXPECT_EQ(header.bytes[0], 0xA0);
  EXPECT_EQ(header.bytes[10], 0xAA);
  EXPECT_EQ(*offset + rom::kRecordStreamOffset, 0x1AC7u);
}

TEST(MazeDirectory, LargestOffsetAndAHeaderRunningOffTheImage) {
  rom::RomPair pair = pair_with_entry(117, 0x0FFF);
  pair.set_byte(0x7FFF, 0x42);
  auto offset = rom::maze_record_offset(pair, 117);
  ASSERT_EQ(offset, 0x7FFFu);
  auto header = rom::read_record_header(pair, *offset);
  EXPECT_EQ(header.bytes[0], 0x42);
  for (std::size_t i = 1; i < 11; ++i)
    EXPECT_EQ(header.bytes[i], rom::kPastEnd);
}

TEST(MazeDirectory, NumbersWithoutABank) {
  rom::RomPair pair(rom::kProgramChipSize);
  for (int maze : {0, -1, 118, 1000}) {
    EXPECT_FALSE(rom::maze_record_offset(pair, maze)) << maze;
    EXPECT_FALSE(rom::decode_maze(pair, maze)) << maze;
  }
}

// Maze 20 at in-bank offset 0x123: a header, then a stream of tile 9 that ends in a wall column
// painted over cells decoded before it, so a wrong start or a wrong row 0 offset shows.
TEST(DecodeMaze, GivesTheRecordsHeaderAndTheDecodedCellsOfRows1To31) {
  rom::RomPair pair = pair_with_entry(20, 0x00030123);
  const std::size_t record = 0x1000 + 0x123;
  const std::uint8_t header[11] = {1, 2, 3, 4, 5, 6, 7, 0x05, 0x09, 0x00, 0x00};
  for (std::size_t i = 0; i < 11; ++i)
    pair.set_byte(record + i, header[i]);
  // One literal 9, then repeats of it up to cell 1022.
  std::vector<std::uint8_t> stream{0x09};
  for (int i = 0; i < 30; ++i)
    stream.push_back(0x9F);
  stream.push_back(0x9D);  // repeat 30: the cursor stands at 1023
  stream.push_back(0xB2);  // wall column of 3: grid cells 1023, 991, 959
  for (std::size_t i = 0; i < stream.size(); ++i)
    pair.set_byte(record + 11 + i, stream[i]);

  auto decoded = rom::decode_maze(pair, 20);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->result.clean());
  EXPECT_EQ(decoded->result.bytes_read, stream.size());
  for (std::size_t i = 0; i < 11; ++i)
    EXPECT_EQ(decoded->level.header.bytes[i], header[i]) << i;
  for (std::size_t cell = 0; cell < level::kCellCount; ++cell) {
    bool wall = cell == 991 || cell == 959 || cell == 927;
    ASSERT_EQ(decoded->level.cells[cell], wall ? 2 : 9) << cell;
  }
}

}  // namespace
