/*
 * Tests a RomSet, which joins the program pair with an optional maze pair and finds each maze
 * through its directory entry. The parameterised test plants records with different seeds at the
 * places an entry could lead to, then checks which one maze(20) decoded and how it describes the
 * place. The other tests cover the maze number range, the checks from_chips makes on chip images,
 * and how two maze chips are interleaved.
 */
#include "rom_common/rom_set.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "rom_common/maze_slots.h"

namespace {

using rom::Bytes;

// A record of 992 literal cells whose every byte tells its seed, at a pair offset.
void put_record(rom::RomPair& pair, std::size_t at, unsigned seed) {
  // The header has 11 bytes, fewer than 16, so the seed stays alone in the high four bits: seed 3
  // gives 0x30 to 0x3A.
  for (std::size_t i = 0; i < level::kHeaderSize; ++i)
    pair.set_byte(at + i, static_cast<std::uint8_t>(seed * 16 + i));
  // Values below 64 are literals of one cell each, so 992 bytes fill the maze exactly and the
  // record decodes clean. The whole record takes 1003 bytes and fits in a 0x400-byte slot.
  for (std::size_t i = 0; i < level::kCellCount; ++i)
    pair.set_byte(at + level::kHeaderSize + i, static_cast<std::uint8_t>((i + seed) % 64));
}

// Must stay the same formula as the one put_record uses for the stream.
std::uint8_t cell_of(unsigned seed, std::size_t i) {
  return static_cast<std::uint8_t>((i + seed) % 64);
}

struct EntryCase {
  std::string name;
  std::uint32_t entry;  // of maze 20, in the bank of base 0x1000
  bool with_maze_pair;
  // Where the entry points, even if no maze pair was given: slot_not_given expects true here and
  // false for present.
  bool in_maze_pair;
  std::size_t offset;
  bool present;
  unsigned seed;  // of the record read; 0: none
  std::string text;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of EntryCase;
// without it a failure prints the raw bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

class SetMazePlace : public ::testing::TestWithParam<EntryCase> {};

// The program pair holds seed 1 at offset 0xC00 of maze 20's bank; the maze pair holds seed 3 in
// slot 3 (0xC00) and seed 4 at 0x7C00, past the 16 slots.
TEST_P(SetMazePlace, FollowsTheWholeEntry) {
  const EntryCase& c = GetParam();
  rom::RomPair program(rom::kProgramChipSize);
  // 0x1C00 is the bank base 0x1000 plus 0xC00. The entries of all cases end in 0xC00, so for this
  // bank the bits above decide which of the three records is read.
  put_record(program, 0x1C00, 1);
  program.set_long_word(rom::directory_entry_offset(20), c.entry);
  rom::RomPair mazes(rom::kMazeChipSize);
  put_record(mazes, 0x0C00, 3);
  put_record(mazes, 0x7C00, 4);
  rom::RomSet set(program, c.with_maze_pair ? std::optional(mazes) : std::nullopt);

  rom::SetMaze maze = set.maze(20);
  EXPECT_EQ(maze.number, 20);
  EXPECT_EQ(maze.entry, c.entry);
  EXPECT_EQ(maze.place.in_maze_pair, c.in_maze_pair);
  EXPECT_EQ(maze.place.offset, c.offset);
  EXPECT_EQ(maze.place.text(), c.text);
  EXPECT_EQ(maze.present, c.present);
  // The place and the entry are reported even for a maze that cannot be read, but there is no
  // decoded record to compare.
  if (c.seed == 0) {
    EXPECT_FALSE(maze.clean());
    return;
  }
  EXPECT_TRUE(maze.clean());
  EXPECT_EQ(maze.decoded.result.bytes_read, level::kCellCount);
  EXPECT_EQ(maze.decoded.level.header.bytes[0], c.seed * 16);
  for (std::size_t i = 0; i < level::kCellCount; ++i)
    ASSERT_EQ(maze.decoded.level.cells[i], cell_of(c.seed, i)) << i;
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    RomSet, SetMazePlace,
    ::testing::Values(
        EntryCase{"program_pair", 0x00030C00, true, false, 0x1C00, true, 1, "10A/10B 0x1c00"},
        EntryCase{"program_pair_alone", 0x00030C00, false, false, 0x1C00, true, 1,
                  "10A/10B 0x1c00"},
        EntryCase{"slot", 0x00068C00, true, true, 0x0C00, true, 3, "5A/5B slot 3"},
        EntryCase{"slot_not_given", 0x00068C00, false, true, 0x0C00, false, 0, "5A/5B slot 3"},
        EntryCase{"past_the_slots", 0x0006FC00, true, true, 0x7C00, true, 4, "5A/5B 0x7c00"},
        // Bits 12 to 31 that only resemble CHIP_MAKE's: read as CHIP_DIG reads it.
        EntryCase{"high_byte_set", 0x01068C00, true, false, 0x1C00, true, 1, "10A/10B 0x1c00"},
        EntryCase{"below_the_window", 0x00067C00, true, false, 0x1C00, true, 1, "10A/10B 0x1c00"}),
    [](const auto& test) { return test.param.name; });

TEST(RomSet, RefusesMazeNumbersOutsideTheDirectory) {
  rom::RomSet set{rom::RomPair(rom::kProgramChipSize)};
  EXPECT_THROW(set.maze(0), std::out_of_range);
  EXPECT_THROW(set.maze(118), std::out_of_range);
  EXPECT_EQ(set.all_mazes().size(), 117u);
  EXPECT_EQ(set.all_mazes().back().number, 117);
}

TEST(RomSet, FromChipsNamesTheImageThatIsWrong) {
  const Bytes program(16384, 0xFF);
  const Bytes short_program(16383, 0xFF);
  Bytes maze_chip(32768, 0x11);
  Bytes uneven = maze_chip;
  // Byte 20000 lies in the upper half and mirrors byte 3616, so this chip has the right size but
  // unequal halves.
  uneven[20000] = 0x12;
  struct Case {
    const Bytes* a10;
    const Bytes* b10;
    const Bytes* a5;  // nullptr: no 5A/5B
    const Bytes* b5;
    std::string problem;  // empty: accepted
  };
  const Case cases[] = {
      {&program, &program, nullptr, nullptr, ""},
      {&program, &program, &maze_chip, &maze_chip, ""},
      {&short_program, &program, nullptr, nullptr, "10A: 16383 bytes; a 10A/10B image has 16384"},
      {&program, &maze_chip, nullptr, nullptr, "10B: 32768 bytes; a 10A/10B image has 16384"},
      {&program, &program, &program, &maze_chip, "5A: 16384 bytes; a 5A/5B image has 32768"},
      {&program, &program, &maze_chip, &uneven, "5B: 32768 bytes whose halves differ; "},
  };
  for (const Case& c : cases) {
    rom::ChipFile a10{"10A", *c.a10}, b10{"10B", *c.b10};
    std::optional<rom::ChipFile> a5, b5;
    if (c.a5) {
      a5 = rom::ChipFile{"5A", *c.a5};
      b5 = rom::ChipFile{"5B", *c.b5};
    }
    // A null pointer stands for a chip that was not given, so the optionals are turned into
    // pointers here and must outlive the call.
    auto set = rom::RomSet::from_chips(a10, b10, a5 ? &*a5 : nullptr, b5 ? &*b5 : nullptr);
    if (c.problem.empty()) {
      ASSERT_TRUE(set.ok()) << set.error();
      EXPECT_EQ(set.value().mazes().has_value(), c.a5 != nullptr);
      continue;
    }
    ASSERT_FALSE(set.ok()) << c.problem;
    // rfind with position 0 matches only at the start, so the message may go on after the expected
    // text, as it does for the uneven chip.
    EXPECT_EQ(set.error().rfind(c.problem, 0), 0u) << set.error();
  }
}

// The game sees the lower halves: byte m of each chip, interleaved.
TEST(RomSet, TheMazePairIsTheLowerHalvesInterleaved) {
  Bytes a(32768), b(32768);
  for (std::size_t m = 0; m < 16384; ++m) {
    // Both halves get the same bytes. At equal m the two chips differ, since 3m and 5m + 1 are
    // never equal modulo 256, so swapped chips would show.
    a[m] = a[m + 16384] = static_cast<std::uint8_t>(m * 3);
    b[m] = b[m + 16384] = static_cast<std::uint8_t>(m * 5 + 1);
  }
  rom::RomPair pair = rom::maze_pair_from_chips(a, b);
  ASSERT_EQ(pair.size(), 32768u);
  for (std::size_t m : {0u, 1u, 512u, 16383u}) {
    EXPECT_EQ(pair.byte(2 * m), a[m]);
    EXPECT_EQ(pair.byte(2 * m + 1), b[m]);
  }
}

}  // namespace
