/*
 * Holds the acceptance of level and attribute files to tables of cases: which bytes pass
 * unchanged, which fault the others get and how its text reads. Small builders make a sound file,
 * and changed copies of it go through the rom functions one case at a time. The strict checks look
 * at the size before the contents and then report the fault nearest the start. The loose load
 * instead gets a full-sized level file plus a separate size, and gives a note only if something
 * had to be bent. The last table judges files by name and size alone.
 */
#include "rom_common/accepted_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rom_common/bytes.h"

namespace {

using attributes::AttributeFault;
using rom::Bytes;
using rom::LevelFault;

// A level whose header bytes are all above 63 (the header holds flags, not tiles) and whose
// cells count up through every tile code, so a byte taken from the wrong place shows.
Bytes level_bytes(std::size_t size = level::kFileSize) {
  Bytes bytes(level::kFileSize);
  for (std::size_t i = 0; i < level::kHeaderSize; ++i)
    bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  // The codes wrap at 64: cell 63 holds 63, the highest tile code, and cell 64 holds 0 again, so
  // an accepted level covers both ends of the range.
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    bytes[level::kHeaderSize + k] = static_cast<std::uint8_t>(k % level::kTileCount);
  // Resizing comes last, so a short file loses its final cells while a long one gains floor tiles,
  // which are valid codes and add no second fault.
  bytes.resize(size, level::kFloor);
  return bytes;
}

// Positions count from the first cell, not from the start of the file: cell 0 lies just after the
// header. The pairs are written in the order given, and the caller's bytes stay as they were if
// passed as an lvalue.
Bytes with_cells(Bytes bytes, std::vector<std::pair<std::size_t, std::uint8_t>> cells) {
  for (const auto& [cell, value] : cells)
    bytes[level::kHeaderSize + cell] = value;
  return bytes;
}

// The order of checks shows in the cases with two faults. Cells 900 and 33 are both bad and 33 is
// reported, though 900 was set first; 1500 bytes with a bad cell 0 is reported as a size fault.
TEST(AcceptLevelFile, TakesExactlyALevelFileWholeAndNamesTheFirstFault) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<LevelFault> fault;  // nothing: accepted
    std::string text;
  };
  using Kind = LevelFault::Kind;
  const Case cases[] = {
      {"a level file, header bytes above 63 and all", level_bytes(), std::nullopt, ""},
      {"one byte short", level_bytes(1002), LevelFault{Kind::kSize, 1002},
       "1002 bytes; a level file has 1003"},
      {"empty", {}, LevelFault{Kind::kSize, 0}, "0 bytes; a level file has 1003"},
      {"one byte", {0}, LevelFault{Kind::kSize, 1}, "1 byte; a level file has 1003"},
      {"one byte long", level_bytes(1004), LevelFault{Kind::kSize, 1004},
       "1004 bytes; a level file has 1003"},
      {"a chip image", Bytes(16384, 0xFF), LevelFault{Kind::kSize, 16384},
       "16384 bytes; a level file has 1003"},
      {"a cell above 63", with_cells(level_bytes(), {{40, 64}}),
       LevelFault{Kind::kNotATile, 1003, 40, 64},
       "row 2, column 8: 64 is not a tile code (0 to 63)"},
      {"two cells above 63: the first in file order",
       with_cells(level_bytes(), {{900, 70}, {33, 255}}),
       LevelFault{Kind::kNotATile, 1003, 33, 255},
       "row 2, column 1: 255 is not a tile code (0 to 63)"},
      {"the last cell", with_cells(level_bytes(), {{991, 200}}),
       LevelFault{Kind::kNotATile, 1003, 991, 200},
       "row 31, column 31: 200 is not a tile code (0 to 63)"},
      {"long, with a cell above 63: the size first", with_cells(level_bytes(1500), {{0, 99}}),
       LevelFault{Kind::kSize, 1500}, "1500 bytes; a level file has 1003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto accepted = rom::accept_level_file(c.bytes);
    // Stops the test on a mismatch, because the lines below read either the value or the error,
    // and dereference the expected fault.
    ASSERT_EQ(accepted.ok(), !c.fault);
    if (accepted) {
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), accepted.value().begin()));
      continue;
    }
    const LevelFault& fault = accepted.error();
    EXPECT_EQ(fault.kind, c.fault->kind);
    EXPECT_EQ(fault.size, c.fault->size);
    // A size fault has no cell to point at, so the place and value are compared only for a bad
    // tile.
    if (fault.kind == Kind::kNotATile) {
      EXPECT_EQ(fault.cell, c.fault->cell);
      EXPECT_EQ(fault.value, c.fault->value);
      // Rows in the message start at 1 and columns at 0: cell 40 is 40 / 32 + 1 = row 2, column 40
      // % 32 = 8.
      EXPECT_EQ(fault.row(), static_cast<int>(c.fault->cell) / level::kColumns + 1);
      EXPECT_EQ(fault.column(), static_cast<int>(c.fault->cell) % level::kColumns);
    }
    EXPECT_EQ(fault.text(), c.text);
  }
}

Bytes no_choice(std::size_t size = attributes::kAttributeFileSize) {
  return Bytes(size, attributes::NoChoice);
}

// Unlike with_cells, this takes offsets from the start of the file, as each attribute byte is
// addressed directly.
Bytes with_bytes(Bytes bytes, std::vector<std::pair<std::size_t, std::uint8_t>> set) {
  for (const auto& [at, value] : set)
    bytes[at] = value;
  return bytes;
}

// The limit depends on the byte: 7 is accepted at byte 0 but refused at byte 12, whose list ends
// at 6. A short file's text gives its exact size, a long one's only says more than 24 bytes.
TEST(AcceptAttributeFile, TakesWhatTheEditorShowsAndNamesTheFirstFault) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<AttributeFault::Kind> fault;  // nothing: accepted
    std::size_t byte = 0;
    std::string text = {};
  };
  using Kind = AttributeFault::Kind;
  const Case cases[] = {
      {"nothing chosen", no_choice(), std::nullopt},
      {"the last position of each list", with_bytes(no_choice(), {{0, 7}, {8, 6}, {23, 6}}),
       std::nullopt},
      {"a speed beyond its list", with_bytes(no_choice(), {{2, 8}}), Kind::kNotAPosition, 2,
       "byte 2 (Wizard Speed) is 8; its list has positions 0 to 7, and 255 for no choice"},
      {"two bytes beyond their lists: the first", with_bytes(no_choice(), {{21, 7}, {12, 7}}),
       Kind::kNotAPosition, 12,
       "byte 12 (Verivod Extra Armor) is 7; its list has positions 0 to 6, and 255 for no "
       "choice"},
      {"short, with a byte beyond its list: the size first", with_bytes(no_choice(3), {{2, 9}}),
       Kind::kSize, 0, "3 bytes; an attribute file has 24"},
      {"one byte long", no_choice(25), Kind::kSize, 0,
       "more than 24 bytes; an attribute file has 24"},
      {"a level file", level_bytes(), Kind::kSize, 0,
       "more than 24 bytes; an attribute file has 24"},
      {"a chip image", Bytes(32768, 0), Kind::kSize, 0,
       "more than 24 bytes; an attribute file has 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto accepted = rom::accept_attribute_file(c.bytes);
    ASSERT_EQ(accepted.ok(), !c.fault);
    if (accepted) {
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), accepted.value().begin()));
      continue;
    }
    EXPECT_EQ(accepted.error().kind, *c.fault);
    EXPECT_EQ(accepted.error().byte, c.byte);
    EXPECT_EQ(accepted.error().text, c.text);
  }
}

}  // namespace

namespace {

// Needs at least kFileSize bytes, since copy_n does not check the end of its source.
level::LevelFile file_of(const Bytes& bytes) {
  level::LevelFile file{};
  std::copy_n(bytes.begin(), level::kFileSize, file.begin());
  return file;
}

TEST(LooseLevelLoad, SaysTheSizeAndTheCellsTakenAsFloorOfAFileThatIsNoLevelAsItStands) {
  using rom::LooseLevelLoad;
  struct Case {
    const char* name;
    Bytes taken;
    std::size_t size;
    // Zero differs from nothing here: a file of 8192 bytes with sound cells gets a note that
    // counts no floored cells.
    std::optional<std::size_t> floored;  // nothing: no note at all
    std::size_t first_cell = 0;
    std::uint8_t first_value = 0;
  };
  // The first cell is the lowest one, not the first set: with cells 40, 7 and 991 bad, the count
  // is 3 and the note names cell 7 with its value 255.
  const Case cases[] = {
      {"a_level_file", level_bytes(), level::kFileSize, std::nullopt},
      {"longer", level_bytes(), 8192, 0},
      {"one_byte_longer", level_bytes(), level::kFileSize + 1, 0},
      {"cells_above_63", with_cells(level_bytes(), {{40, 64}, {7, 255}, {991, 200}}),
       level::kFileSize, 3, 7, 255},
      {"last_cell_only", with_cells(level_bytes(), {{991, 64}}), level::kFileSize, 1, 991, 64},
      {"longer_with_such_cells", with_cells(level_bytes(), {{0, 128}}), 16384, 1, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LooseLevelLoad> load = rom::loose_level_load(file_of(c.taken), c.size);
    ASSERT_EQ(load.has_value(), c.floored.has_value());
    if (!load)
      continue;
    EXPECT_EQ(load->size, c.size);
    EXPECT_EQ(load->other_size(), c.size != level::kFileSize);
    EXPECT_EQ(load->cells_as_floor, *c.floored);
    // The first bad cell is present exactly when some cell was floored, so a note about size alone
    // has none.
    ASSERT_EQ(load->first_not_a_tile.has_value(), *c.floored > 0);
    if (load->first_not_a_tile) {
      EXPECT_EQ(load->first_not_a_tile->cell, c.first_cell);
      EXPECT_EQ(load->first_not_a_tile->value, c.first_value);
    }
  }
}

// Both signs must be missing before a file is ruled out: the size of 1003 bytes or a final .lvl in
// any letter case is enough to keep it. A bare "lvl" has no extension, and "a.lvl.png" ends in
// another one.
TEST(PlainlyNoLevelFile, IsNeitherOfTheLevelsSizeNorNamedLikeOne) {
  struct Case {
    const char* name;
    std::size_t size;
    bool plainly_not;
  };
  const Case cases[] = {
      {"photo.png", 8192, true},
      {"photo.png", level::kFileSize, false},
      {"a.lvl", 8192, false},
      {"A.LVL", 16384, false},
      {"lvl", 8192, true},
      {"a.lvl.png", 8192, true},
      {"", 0, true},
      {"maze.Lvl", 900, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rom::plainly_no_level_file(c.name, c.size), c.plainly_not) << c.name << " " << c.size;
}

}  // namespace
