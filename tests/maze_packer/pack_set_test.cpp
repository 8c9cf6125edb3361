// Packing into a whole ROM set: replacements that change nothing, unchanged mazes re-encoded to
// make room, overflow into 5A/5B slots, the refusals' advice, the chip files, and the live
// budget against what pack_set does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "maze_packer/maze_encoder.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/maze_directory.h"
#include "rom_common/maze_slots.h"
#include "rom_common/rom_set.h"
#include "tests/support/sample_set.h"
#include "tools/sample_set.h"

namespace {

using packer::PackOptions;
using packer::PackProblem;
using packer::Replacement;

const tools::SampleSet& sample() {
  return test_support::sample_set();
}

// Built once and kept for the whole run, so the case tables further down can hold its address. It
// is given the program pair alone, so this set has no 5A/5B images.
const rom::RomSet& sample_rom_set() {
  static const rom::RomSet set(sample().program);
  return set;
}

// A level whose cells no run can shorten: its record is far larger than any sample maze's.
level::Level noise(int seed) {
  // Starting from a real level keeps a valid header; the loop then overwrites the cells and
  // nothing else.
  level::Level level = sample().levels[0];
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    // The hash takes k + 131 * seed, so a seed shifts one fixed sequence: noise(1) begins where
    // noise(0) has its cell 131. Different seeds therefore give different levels, and the same
    // seed gives the same one in each run. The remainder keeps each cell a valid tile code.
    level.cells[k] = static_cast<level::TileCode>(
        ((k + static_cast<std::size_t>(seed) * 131) * 2654435761u >> 7) % level::kTileCount);
  }
  return level;
}

// Every pair byte that differs, as offsets.
std::vector<std::size_t> changed_bytes(const rom::RomPair& before, const rom::RomPair& after) {
  std::vector<std::size_t> changed;
  // The walk is bounded by the first pair's size, so the second must be at least as long. Offsets
  // come out in rising order.
  for (std::size_t at = 0; at < before.size(); ++at) {
    if (before.byte(at) != after.byte(at))
      changed.push_back(at);
  }
  return changed;
}

bool in_entry_low_bits(std::size_t at, int maze) {
  // An entry is a four-byte long word with its high byte first: 0x00030F00 is stored as 00 03 0F
  // 00, so the offset within the bank lies in the bytes at +2 and +3. A record that moves within
  // its bank changes nothing in the first two.
  std::size_t entry = rom::directory_entry_offset(maze);
  return at == entry + 2 || at == entry + 3;
}

TEST(PackSet, EveryMazeBackUnchangedGivesTheSetBackExactly) {
  std::vector<Replacement> all;
  for (const rom::SetMaze& maze : sample_rom_set().all_mazes())
    all.push_back({maze.number, maze.decoded.level});  // the garbled 117 as it reads
  // The first option allows re-encoding and the second allows 5A/5B slots. With nothing to change,
  // neither may have an effect on the program.
  for (PackOptions options : {PackOptions{true, false}, PackOptions{true, true}}) {
    auto result = packer::pack_chips(sample_rom_set(), all, options);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const packer::PackedChips& chips = result.value();
    // Replacing a maze by the level it already reads as counts as no change, so no bank is laid
    // out again and the bank list stays empty, while each of the 117 mazes still gets its own
    // entry in the result.
    EXPECT_FALSE(chips.packed.changed());
    EXPECT_EQ(chips.packed.program, sample().program);
    EXPECT_TRUE(chips.packed.banks.empty());
    ASSERT_EQ(chips.packed.mazes.size(), 117u);
    for (const packer::PackedMaze& maze : chips.packed.mazes)
      EXPECT_TRUE(maze.unchanged) << maze.maze;
    rom::Bytes a, b;
    // Splitting the untouched pair gives the expected chip files, so this also checks that
    // pack_chips splits an unchanged program in the same way.
    rom::write_rom_pair(sample().program, a, b);
    EXPECT_EQ(chips.a10, a);
    EXPECT_EQ(chips.b10, b);
    // Allowing slots yields 5A/5B chip files even when no maze went into one.
    EXPECT_EQ(chips.maze_chips.has_value(), options.into_slots);
  }
  // Header bytes 7 to 10 are not compared: the editor saves them as zero.
  level::Level zeroed = sample().levels[41];
  // The header has 11 bytes and the pattern table is its last four. Maze 42 with that table zeroed
  // must still count as unchanged, or saving a level from the editor without an edit would repack
  // its bank.
  std::fill(zeroed.header.bytes.begin() + 7, zeroed.header.bytes.end(), 0);
  const Replacement one{42, zeroed};
  auto result = packer::pack_set(sample_rom_set(), std::span(&one, 1));
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value().changed());
}

// A program pair made in the test: mazes 2, 3 and 4 in records side by side, each a header and
// 200 literals of one tile, which their own pattern table re-encodes far shorter; every other
// maze in one shared garbled record, which is never re-encoded.
class Reencoding : public ::testing::Test {
 protected:
  static constexpr std::size_t kLiterals = 200;
  // The sum is 11 + 200 + 25 = 236 bytes: after 200 literals 792 cells are left, and at up to 32
  // floors an opcode they take 25 opcodes.
  static constexpr std::size_t kRecord = 11 + kLiterals + 25;  // and 25 floor rows

  Reencoding() {
    // All entries first name the one record at 0xF00, then mazes 2 to 4 get their own below. Those
    // end at 0x800 + 3 * 236 = 0xAC4, so they do not run into the shared one.
    for (int maze = 1; maze <= 117; ++maze)
      program_.set_long_word(rom::directory_entry_offset(maze), 0x00030F00u);
    for (int maze : {2, 3, 4}) {
      std::size_t at = first(maze);
      program_.set_long_word(rom::directory_entry_offset(maze),
                             0x00030000u | static_cast<std::uint32_t>(at));
      // The header bytes run from 0x10 to 0x1A, all different, so a re-encoding that changed or
      // misplaced one of them, pattern table included, would show when the levels are compared.
      for (std::size_t i = 0; i < level::kHeaderSize; ++i)
        program_.set_byte(at++, static_cast<std::uint8_t>(0x10 + i));
      for (std::size_t k = 0; k < kLiterals; ++k)
        program_.set_byte(at++, 3);
      // Writes the remaining 792 cells as floor runs: 24 opcodes of 0xDF for 32 cells each, then
      // 0xD7 for the last 24. The stream must end exactly on the last cell, or the maze would read
      // as garbled and could not be re-encoded.
      for (std::size_t cells = 992 - kLiterals; cells > 0;) {
        std::size_t run = std::min<std::size_t>(32, cells);
        program_.set_byte(at++, static_cast<std::uint8_t>(0xC0 + run - 1));
        cells -= run;
      }
    }
  }

  static std::size_t first(int maze) {
    // Places the records end to end: maze 2 at 0x800, maze 3 at 0x8EC, maze 4 at 0x9D8. Maze 3
    // thus has a neighbour on either side whose freed bytes can join its own.
    return 0x800 + static_cast<std::size_t>(maze - 2) * kRecord;
  }

  rom::RomPair program_{rom::kProgramChipSize};
};

TEST_F(Reencoding, ABankThatDoesNotFitReencodesItsUnchangedMazesOnlyAsFarAsNeeded) {
  const rom::RomSet set(program_);
  for (int maze : {2, 3, 4}) {
    ASSERT_TRUE(set.maze(maze).clean()) << maze;
    // bytes_read counts the stream without its header, hence the 11. This proves the hand-made
    // records have the length that the sums below rely on.
    ASSERT_EQ(set.maze(maze).decoded.result.bytes_read + 11, kRecord) << maze;
  }

  // Maze 3 replaced by a level too large for its record, but not for two.
  level::Level big;
  // Every seventh cell takes a value that goes up by one each time, from 0 to 59 and round again,
  // with floor between. With so many different tiles a table of four patterns fits few of them,
  // which keeps the stream long.
  for (std::size_t k = 0; k < 992; ++k)
    big.cells[k] = static_cast<level::TileCode>(k % 7 == 0 ? (k / 7) % 60 : 0);
  const std::size_t big_record = 11 + packer::encode_maze_stream(big.cells).value().stream.size();
  ASSERT_GT(big_record, kRecord);
  // The upper bound is 2 * 236 - 60 = 412. A neighbour re-encoded to under 60 bytes then fits
  // beside the big record in the 472 bytes the two old records give up, so one re-encoding must
  // suffice.
  ASSERT_LT(big_record, 2 * kRecord - 60);
  const Replacement one{3, big};

  // With re-encoding and slots both off, maze 3's own record is too small and the bank must
  // refuse. Without this check, the success below would not show that re-encoding made the
  // difference.
  auto strict = packer::pack_set(set, std::span(&one, 1), PackOptions{false, false});
  ASSERT_FALSE(strict.ok());
  EXPECT_EQ(strict.error().problem, PackProblem::kNoRoom);
  auto via_pair = packer::pack_mazes(program_, std::span(&one, 1));
  EXPECT_FALSE(via_pair.ok()) << "pack_mazes never re-encodes";

  auto result = packer::pack_set(set, std::span(&one, 1));
  ASSERT_TRUE(result.ok()) << result.error().message;
  const packer::PackedSet& packed = result.value();
  ASSERT_EQ(packed.banks.size(), 1u);
  ASSERT_EQ(packed.banks[0].reencoded.size(), 1u) << "one re-encoded maze is enough";
  const packer::ReencodedMaze& again = packed.banks[0].reencoded[0];
  // Mazes 2 and 4 have records of equal size and contents, each next to maze 3's, so the test
  // accepts either choice.
  EXPECT_TRUE(again.maze == 2 || again.maze == 4) << again.maze;
  EXPECT_EQ(again.old_bytes, kRecord);
  EXPECT_LT(again.new_bytes, 60u);
  // The freed bytes are the whole old records of both mazes, 472 in all, and the used bytes are
  // the two new records. A re-encoded maze is counted on both sides and not as a net gain.
  EXPECT_EQ(packed.banks[0].freed, 2 * kRecord);
  EXPECT_EQ(packed.banks[0].used, big_record + again.new_bytes);

  // Bytes that changed: the two records and the two entries' low 12 bits.
  for (std::size_t at : changed_bytes(program_, packed.program)) {
    // The two new records may lie anywhere in the two old ones. The third maze's record and all
    // other entries must keep their bytes.
    bool allowed = (at >= first(again.maze) && at < first(again.maze) + kRecord) ||
                   (at >= first(3) && at < first(3) + kRecord) || in_entry_low_bits(at, 3) ||
                   in_entry_low_bits(at, again.maze);
    EXPECT_TRUE(allowed) << "pair byte " << at;
  }
  // The re-encoded maze reads back exactly, all 11 header bytes included; the others as before.
  const rom::RomSet after(packed.program);
  for (int maze = 1; maze <= 117; ++maze) {
    rom::SetMaze was = set.maze(maze), now = after.maze(maze);
    // Maze 3 is compared by its cells alone, because the encoder chooses a pattern table for a new
    // level. The others must match as whole levels, header included.
    if (maze == 3) {
      EXPECT_TRUE(now.clean());
      EXPECT_EQ(now.decoded.level.cells, big.cells);
      continue;
    }
    EXPECT_EQ(now.decoded.level, was.decoded.level) << maze;
  }
  // The reported size and position are checked against what the directory and decoder now give, so
  // the report cannot drift from the bytes written.
  EXPECT_EQ(after.maze(again.maze).decoded.result.bytes_read + 11, again.new_bytes);
  EXPECT_EQ(after.maze(again.maze).place.offset, again.record);

  // A record two entries share is not re-encoded: maze 5 names maze 4's record too, and
  // maze 2's record is given to a garbled maze's bytes.
  program_.set_long_word(rom::directory_entry_offset(5),
                         program_.long_word(rom::directory_entry_offset(4)));
  // Now maze 4's record is shared and maze 2 points at the garbled one, so neither neighbour can
  // be re-encoded. Maze 2's old bytes at 0x800 are named by no entry, yet they are not counted as
  // free either: only maze 3's 236 bytes are.
  program_.set_long_word(rom::directory_entry_offset(2), 0x00030F00u);
  auto shared = packer::pack_set(rom::RomSet(program_), std::span(&one, 1));
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.error().problem, PackProblem::kNoRoom);
  ASSERT_EQ(shared.error().shortfalls.size(), 1u);
  EXPECT_EQ(shared.error().shortfalls[0].free, kRecord) << "nothing re-encoded";
  // Re-encoding was allowed but gains nothing. The two facts are kept apart so that the advice can
  // say it was tried and frees 0, instead of suggesting it.
  EXPECT_TRUE(shared.error().shortfalls[0].reencoding_allowed);
  EXPECT_EQ(shared.error().shortfalls[0].reencoding_gain, 0u);
  EXPECT_TRUE(shared.error().shortfalls[0].reencodable.empty());
  EXPECT_FALSE(shared.error().slots_allowed);
  const std::vector<std::string> advice = packer::advice_lines(shared.error());
  ASSERT_EQ(advice.size(), 1u);
  EXPECT_NE(advice[0].find("re-encoding the bank's unchanged mazes frees 0"), std::string::npos)
      << advice[0];
}

TEST(PackSlots, WhatDoesNotFitItsBankGoesToAFreeSlotAndAllElseStays) {
  // The sample set with mazes 1 to 3 in 5A/5B slots 0 to 2, as CHIP_MAKE leaves them.
  rom::RomPair program = sample().program;
  rom::RomPair maze_pair(rom::kMazeChipSize);
  for (std::size_t slot = 0; slot < 3; ++slot) {
    // The slots get the levels of mazes 11 to 13, not those of mazes 1 to 3, so reading a maze
    // from its old bank record instead of its slot would give the wrong level.
    level::LevelFile bytes = level::serialize_level(sample().levels[slot + 10]);
    std::copy(bytes.begin(), bytes.end(), maze_pair.bytes().begin() + 1024 * slot);
    program.set_long_word(rom::directory_entry_offset(static_cast<int>(slot) + 1),
                          rom::slot_address(slot));
  }
  const rom::RomSet set(program, maze_pair);
  // Two different routes: maze 42's noise is too large for its bank and needs a new slot, while
  // maze 2 already lives in slot 1 and must be rewritten there.
  const std::vector<Replacement> replacements{{42, noise(1)}, {2, sample().levels[50]}};

  auto refused = packer::pack_set(set, replacements);
  ASSERT_FALSE(refused.ok());
  // Both replacements are impossible without slots. The refusal reported is the one for maze 2,
  // which no room in a bank could solve, and not maze 42's lack of room.
  EXPECT_EQ(refused.error().problem, PackProblem::kInMazePair);
  EXPECT_EQ(refused.error().blocked, packer::MazePairBlock::kSlotsNotAllowed);
  EXPECT_EQ(refused.error().maze, 2);
  EXPECT_EQ(refused.error().message.find("bits 12"), std::string::npos);

  auto result = packer::pack_chips(set, replacements, PackOptions{true, true});
  ASSERT_TRUE(result.ok()) << result.error().message;
  const packer::PackedChips& chips = result.value();
  const packer::PackedSet& packed = chips.packed;
  ASSERT_TRUE(packed.maze_pair);
  ASSERT_EQ(packed.mazes.size(), 2u);
  // Results keep the order of the replacements, not of the maze numbers, so index 0 is maze 42.
  // Slots 0 to 2 are taken, which makes 3 the first free one.
  EXPECT_EQ(packed.mazes[0].slot, std::optional<std::size_t>(3)) << "the first free slot";
  EXPECT_EQ(packed.mazes[0].entry, rom::slot_address(3));
  EXPECT_EQ(packed.mazes[1].slot, std::optional<std::size_t>(1)) << "its own slot";

  // 10A/10B: only the two whole entries changed; 5A/5B: only slots 1 and 3's 1003 bytes.
  for (std::size_t at : changed_bytes(program, packed.program)) {
    // All four bytes of maze 42's entry may change, since it now points out of its bank. Maze 2's
    // entry already names slot 1 and stays as it was, and maze 42's old record is left in place.
    std::size_t e42 = rom::directory_entry_offset(42);
    EXPECT_TRUE(at >= e42 && at < e42 + 4) << "pair byte " << at;
  }
  for (std::size_t at : changed_bytes(maze_pair, *packed.maze_pair)) {
    // A stored level is 11 + 992 = 1003 bytes, one byte a cell, so any level fits a 1024-byte
    // slot. The 21 bytes left at the end of each slot must not change.
    bool in_slot = (at >= 1024 && at < 1024 + 1003) || (at >= 3072 && at < 3072 + 1003);
    EXPECT_TRUE(in_slot) << "5A/5B byte " << at;
  }
  // The chip files as CHIP_MAKE writes them, and the set they make reads every maze.
  ASSERT_TRUE(chips.maze_chips);
  const rom::Bytes& a5 = (*chips.maze_chips)[0];
  const rom::Bytes& b5 = (*chips.maze_chips)[1];
  ASSERT_EQ(a5.size(), 32768u);
  EXPECT_TRUE(rom::halves_equal(a5));
  EXPECT_TRUE(rom::halves_equal(b5));
  // Reading the four chip files back as a set tests the split into chips and the doubled halves as
  // well as the packing itself.
  const rom::ChipFile files[] = {{"10A", chips.a10}, {"10B", chips.b10}, {"5A", a5}, {"5B", b5}};
  auto reread = rom::RomSet::from_chips(files[0], files[1], &files[2], &files[3]);
  ASSERT_TRUE(reread.ok()) << reread.error();
  for (int maze = 1; maze <= 117; ++maze) {
    rom::SetMaze was = set.maze(maze), now = reread.value().maze(maze);
    ASSERT_TRUE(now.present) << maze;
    if (maze == 42 || maze == 2) {
      const level::Level& want = maze == 42 ? replacements[0].level : replacements[1].level;
      EXPECT_TRUE(now.clean()) << maze;
      EXPECT_EQ(now.decoded.level.cells, want.cells) << maze;
      continue;
    }
    // This covers mazes 1 and 3 in their untouched slots as well as the mazes still in the banks.
    EXPECT_EQ(now.decoded.level, was.decoded.level) << maze;
  }
}

TEST(PackSlots, WithoutInputImagesNewOnesAreErasedAndMoreThanSixteenAreRefused) {
  const Replacement one{42, noise(1)};
  auto no_slots = packer::pack_set(sample_rom_set(), std::span(&one, 1));
  ASSERT_FALSE(no_slots.ok());
  EXPECT_EQ(no_slots.error().problem, PackProblem::kNoRoom);
  const std::vector<std::string> advice = packer::advice_lines(no_slots.error());
  ASSERT_EQ(advice.size(), 1u);
  EXPECT_NE(advice[0].find("Maze 42 of bank 0x2000 (mazes 34 to 48) needs "), std::string::npos)
      << advice[0];
  EXPECT_NE(advice[0].find("simpler"), std::string::npos);
  // A set without 5A/5B images counts all 16 slots as free, because new images could be made for
  // it.
  EXPECT_EQ(no_slots.error().slots_free, 16u);

  auto result = packer::pack_set(sample_rom_set(), std::span(&one, 1), PackOptions{true, true});
  ASSERT_TRUE(result.ok()) << result.error().message;
  const rom::RomPair& image = *result.value().maze_pair;
  const level::LevelFile bytes = level::serialize_level(one.level);
  for (std::size_t at = 0; at < image.size(); ++at) {
    // Slot 0 starts at byte 0 of the image, so the level's 1003 bytes come first and everything
    // after them must be 0xFF.
    std::uint8_t want = at < bytes.size() ? bytes[at] : 0xFF;
    ASSERT_EQ(image.byte(at), want) << at;
  }
  EXPECT_EQ(result.value().program.long_word(rom::directory_entry_offset(42)),
            rom::slot_address(0));

  // Seventeen mazes over, from every bank: one more than there are slots.
  std::vector<Replacement> many;
  // Steps of six reach 17 mazes at maze 97 (1 + 16 * 6). Each gets its own seed, and none of these
  // noise levels fits its bank.
  for (int maze = 1; maze <= 116 && many.size() < 17; maze += 6)
    many.push_back({maze, noise(maze)});
  ASSERT_EQ(many.size(), 17u);
  auto refused = packer::pack_set(sample_rom_set(), many, PackOptions{true, true});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().problem, PackProblem::kNoSlot);
  EXPECT_EQ(refused.error().slots_needed, 17u);
  EXPECT_EQ(refused.error().slots_free, 16u);
  // rfind with position 0 can match only at the start, so this tests what the message begins with.
  EXPECT_EQ(refused.error().message.rfind("17 mazes (", 0), 0u) << refused.error().message;

  // A set whose entries point into 5A/5B, without its 5A/5B images: new ones would lose them.
  rom::RomPair program = sample().program;
  program.set_long_word(rom::directory_entry_offset(7), rom::slot_address(2));
  // Maze 42 needs a slot, which would mean new images, and those could not hold maze 7's level.
  // The refusal names maze 7 although it is not among the replacements.
  auto lost = packer::pack_set(rom::RomSet(program), std::span(&one, 1), PackOptions{true, true});
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.error().problem, PackProblem::kInMazePair);
  EXPECT_EQ(lost.error().maze, 7);
}

// The budget says what pack_set then does, maze by maze: over the sample set, each maze as
// three levels (its own, another maze's, noise).
TEST(Budget, AgreesWithThePackingItForetells) {
  const packer::BudgetPlanner planner(sample_rom_set());
  int fits = 0, over = 0;
  for (int maze = 1; maze <= 117; maze += 4) {
    const level::Level& own = sample_rom_set().maze(maze).decoded.level;
    const level::Level* const levels[] = {
        &own, &sample().levels[static_cast<std::size_t>((maze + 40) % 116)], nullptr};
    for (const level::Level* level : levels) {
      level::Level tried = level ? *level : noise(maze);
      auto budget = planner.budget(maze, tried);
      ASSERT_TRUE(budget.ok()) << budget.error().message;
      const Replacement one{maze, tried};
      auto packed = packer::pack_set(sample_rom_set(), std::span(&one, 1));
      EXPECT_EQ(budget.value().fits_bank(), packed.ok())
          << "maze " << maze << ": " << packer::budget_text(budget.value());
      EXPECT_EQ(budget.value().unchanged, level == &own) << maze;
      // An unchanged maze leaves the list of banks empty, so banks[0] exists only after a real
      // change.
      if (packed.ok() && !budget.value().unchanged) {
        EXPECT_EQ(budget.value().needs, packed.value().banks[0].used) << maze;
        EXPECT_EQ(budget.value().offers, packed.value().banks[0].freed) << maze;
      }
      (budget.value().fits_bank() ? fits : over)++;
      EXPECT_TRUE(budget.value().slot_free);
    }
  }
  // Of 90 tries, the 30 with a maze's own level fit anyway. More than 30 shows that some changed
  // levels fit too, and the second bound that enough do not, so the agreement is tested on both
  // sides.
  EXPECT_GT(fits, 30);
  EXPECT_GT(over, 20);
}

TEST(Budget, CountsTheOtherReplacementsOfTheBankAndSaysItInOneLine) {
  const packer::BudgetPlanner planner(sample_rom_set());
  const level::Level& maze43 = sample().levels[42];
  const level::Level& maze44 = sample().levels[43];
  // 42 as 43's level with 43 emptied: 43's record gives its bytes to 42.
  level::Level bare;
  // The list also holds an entry for maze 42 itself, with noise that would need far more bytes.
  // The budget must judge the level it is handed and skip that entry.
  const std::vector<Replacement> others{{43, bare}, {42, noise(3)}};
  auto alone = planner.budget(42, maze44);
  auto with_others = planner.budget(42, maze44, others);
  ASSERT_TRUE(alone.ok() && with_others.ok());
  const std::size_t bare_record = 11 + packer::encode_maze_stream(bare.cells).value().stream.size();
  // Another replacement's new record is taken off what the bank offers and not added to what this
  // maze needs: maze 43's old record joins the offer, less the bytes of its bare one.
  EXPECT_EQ(with_others.value().offers,
            alone.value().offers + sample().record_sizes[42] - bare_record);
  EXPECT_EQ(with_others.value().needs, alone.value().needs) << "maze 42's own entry is ignored";
  (void)maze43;

  // Filled in by hand so that the wording is tested with known numbers: 124 - 101 = 23 over, and
  // later 101 - 99 = 2 to spare.
  packer::MazeBudget budget;
  budget.maze = 42;
  budget.needs = 124;
  budget.offers = 101;
  budget.slot_free = true;
  EXPECT_EQ(packer::budget_text(budget),
            "Maze 42: needs 124 bytes, bank has 101: 23 over (fits in a 5A/5B slot)");
  budget.slot_free = false;
  EXPECT_EQ(packer::budget_text(budget),
            "Maze 42: needs 124 bytes, bank has 101: 23 over (no 5A/5B slot is free)");
  budget.needs = 99;
  EXPECT_EQ(packer::budget_text(budget), "Maze 42: needs 99 bytes, bank has 101: fits, 2 to spare");
  // The numbers are still set, but unchanged takes precedence over them in the text.
  budget.unchanged = true;
  EXPECT_EQ(packer::budget_text(budget), "Maze 42: unchanged");

  auto bad = planner.budget(118, bare);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().problem, PackProblem::kMazeNumber);
  level::Level not_a_tile = bare;
  not_a_tile.cells[5] = 70;
  auto refused = planner.budget(3, not_a_tile);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().problem, PackProblem::kNotATile);
}

}  // namespace

namespace {

TEST(Budget, AMazeIn5A5BIsHeldByItsSlotOrWaitsForTheImages) {
  rom::RomPair program = sample().program;
  program.set_long_word(rom::directory_entry_offset(5), rom::slot_address(2));
  rom::RomPair maze_pair(rom::kMazeChipSize);
  level::LevelFile bytes = level::serialize_level(sample().levels[4]);
  std::copy(bytes.begin(), bytes.end(), maze_pair.bytes().begin() + 2 * 1024);

  const packer::BudgetPlanner with_images{rom::RomSet(program, maze_pair)};
  auto held = with_images.budget(5, noise(5));
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(held.value().in_slot);
  // fits_bank means that the level can be stored where the maze now lives, so it also holds for a
  // maze in a slot, whatever the level's size.
  EXPECT_TRUE(held.value().fits_bank());
  EXPECT_EQ(packer::budget_text(held.value()), "Maze 5: in its 5A/5B slot, which holds any level");
  EXPECT_TRUE(with_images.budget(5, sample().levels[4]).value().unchanged);
  EXPECT_EQ(
      packer::budget_text(with_images.budget(6, noise(6)).value()).find("(fits in a 5A/5B slot)") ==
          std::string::npos,
      false)
      << "15 slots are free";

  // The braces matter: with parentheses this line would declare a function taking a RomSet named
  // program.
  const packer::BudgetPlanner without{rom::RomSet(program)};
  auto waiting = without.budget(5, noise(5));
  // The budget succeeds and describes the state, where pack_set would refuse, so a caller can show
  // it as a line of text.
  ASSERT_TRUE(waiting.ok());
  EXPECT_FALSE(waiting.value().fits_bank());
  EXPECT_EQ(packer::budget_text(waiting.value()), "Maze 5: in 5A/5B, whose images are not open");
  // New 5A/5B images would lose maze 5, so no slot is offered to maze 6 either.
  EXPECT_FALSE(without.budget(6, noise(6)).value().slot_free);
}

}  // namespace

namespace {

// The sample set with all 16 slots taken, as CHIP_MAKE leaves 16 levels: mazes 1 to 16 in
// slots 0 to 15.
rom::RomSet set_with_every_slot_taken() {
  rom::RomPair program = sample().program;
  rom::RomPair maze_pair(rom::kMazeChipSize);
  for (std::size_t slot = 0; slot < rom::kSlotCount; ++slot) {
    level::LevelFile bytes = level::serialize_level(sample().levels[slot]);
    std::copy(bytes.begin(), bytes.end(), maze_pair.bytes().begin() + 1024 * slot);
    // Only the entries of mazes 1 to 16 are redirected. The bank of mazes 34 to 48 stays as in the
    // sample set, so maze 42 meets the same shortage as before, but with no slot to go to.
    program.set_long_word(rom::directory_entry_offset(static_cast<int>(slot) + 1),
                          rom::slot_address(slot));
  }
  return rom::RomSet(program, maze_pair);
}

TEST(PackPolicy, SlotsAreUsedAsThePolicySaysAndTheBytesAreThoseOfPackChips) {
  const rom::RomSet with_slot_maze = set_with_every_slot_taken();
  struct Case {
    const char* what;
    const rom::RomSet* set;
    std::vector<Replacement> replacements;
    packer::SlotUse policy;
    bool ok;
    bool maze_chips;     // new 5A/5B images given
    bool same_as_slots;  // the bytes of pack_chips with slots allowed, else without
  };
  const level::Level& fits = sample().levels[5];  // maze 6's level fits maze 5's bank
  // The policies differ in two places. For a level that fits its bank, kAllowed still gives 5A/5B
  // files while kWhenNeeded gives none; for one that does not fit or already sits in a slot,
  // kWhenNeeded acts like kAllowed and kNever refuses.
  const Case cases[] = {
      {"fits, never", &sample_rom_set(), {{5, fits}}, packer::SlotUse::kNever, true, false, false},
      {"fits, when needed",
       &sample_rom_set(),
       {{5, fits}},
       packer::SlotUse::kWhenNeeded,
       true,
       false,
       false},
      {"fits, allowed",
       &sample_rom_set(),
       {{5, fits}},
       packer::SlotUse::kAllowed,
       true,
       true,
       true},
      {"over, never",
       &sample_rom_set(),
       {{42, noise(1)}},
       packer::SlotUse::kNever,
       false,
       false,
       false},
      {"over, when needed",
       &sample_rom_set(),
       {{42, noise(1)}},
       packer::SlotUse::kWhenNeeded,
       true,
       true,
       true},
      {"in its slot, when needed",
       &with_slot_maze,
       {{3, noise(3)}},
       packer::SlotUse::kWhenNeeded,
       true,
       true,
       true},
      {"in its slot, never",
       &with_slot_maze,
       {{3, noise(3)}},
       packer::SlotUse::kNever,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    auto packed = packer::pack(*c.set, c.replacements, c.policy);
    ASSERT_EQ(packed.ok(), c.ok) << c.what;
    if (!c.ok)
      continue;
    EXPECT_EQ(packed.value().maze_chips.has_value(), c.maze_chips) << c.what;
    // The direct call is given the slot option that the policy should have ended up with, so equal
    // chips show that the policy only chooses options and does not alter the result.
    auto direct = packer::pack_chips(*c.set, c.replacements, PackOptions{true, c.same_as_slots});
    ASSERT_TRUE(direct.ok()) << c.what;
    EXPECT_EQ(packed.value().a10, direct.value().a10) << c.what;
    EXPECT_EQ(packed.value().b10, direct.value().b10) << c.what;
    EXPECT_EQ(packed.value().maze_chips, direct.value().maze_chips) << c.what;
  }
  // A level no policy can store is refused as it is, with no second try to hide it.
  level::Level not_a_tile = noise(1);
  // 64 is the lowest value that is not a tile code. The refusal must remain kNotATile even under
  // kWhenNeeded, the policy that can turn to slots.
  not_a_tile.cells[7] = 64;
  const Replacement bad{42, not_a_tile};
  auto refused = packer::pack(sample_rom_set(), std::span(&bad, 1), packer::SlotUse::kWhenNeeded);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().problem, PackProblem::kNotATile);
}

// The over-full bank that every front end words: maze 42 as noise, with no slot free. The
// refusal is the bank's, whichever policy asked, with its remedies as values.
TEST(PackPolicy, AnOverFullBankWithNoSlotFreeIsRefusedWithItsRemedies) {
  const rom::RomSet set = set_with_every_slot_taken();
  const Replacement one{42, noise(1)};
  for (packer::SlotUse policy : {packer::SlotUse::kNever, packer::SlotUse::kWhenNeeded}) {
    auto refused = packer::pack(set, std::span(&one, 1), policy);
    ASSERT_FALSE(refused.ok());
    const packer::PackFailure& failure = refused.error();
    // kWhenNeeded ends with the bank's own refusal and not kNoSlot, so the caller still gets the
    // shortfall and its remedies.
    EXPECT_EQ(failure.problem, PackProblem::kNoRoom);
    EXPECT_EQ(failure.slots_free, 0u);
    EXPECT_FALSE(failure.maze_images_needed);
    ASSERT_EQ(failure.shortfalls.size(), 1u);
    const packer::Shortfall& bank = failure.shortfalls[0];
    EXPECT_EQ(bank.bank.base, 0x2000u);
    EXPECT_EQ(bank.mazes, std::vector<int>{42});
    const std::size_t record =
        11 + packer::encode_maze_stream(one.level.cells).value().stream.size();
    EXPECT_EQ(bank.needed, record);
    // The free figure already includes all that re-encoding could give, on top of maze 42's old
    // record. The shortage that over() reports is thus what remains after that remedy.
    EXPECT_EQ(bank.free, sample().record_sizes[41] + bank.reencoding_gain);
    EXPECT_EQ(bank.over(), bank.needed - bank.free);
    EXPECT_TRUE(bank.reencoding_allowed);
    // Re-encoding counts what each of the bank's unchanged mazes would free.
    const packer::BudgetPlanner planner(set);
    std::size_t gain = 0;
    for (int maze : bank.reencodable) {
      // Maze 42 is left out because its record is being replaced: its bytes are already counted as
      // freed, and listing it would count them twice.
      EXPECT_TRUE(maze >= 34 && maze <= 48 && maze != 42) << maze;
      EXPECT_GT(planner.reencoding_gain(maze), 0u) << maze;
      gain += planner.reencoding_gain(maze);
    }
    EXPECT_EQ(gain, bank.reencoding_gain);
  }
  // With slots allowed, the same maze needs a slot and none is free.
  auto no_slot = packer::pack(set, std::span(&one, 1), packer::SlotUse::kAllowed);
  ASSERT_FALSE(no_slot.ok());
  // The same shortage is reported as a lack of slots once the policy allows them, with the maze
  // listed under need_slots.
  EXPECT_EQ(no_slot.error().problem, PackProblem::kNoSlot);
  EXPECT_EQ(no_slot.error().need_slots, std::vector<int>{42});
  EXPECT_EQ(no_slot.error().slots_free, 0u);
}

// What the core says is for every front end: no message or advice names an option or control.
TEST(PackPolicy, NoRefusalNamesAnOptionOrAControl) {
  rom::RomPair in_slot = sample().program;
  in_slot.set_long_word(rom::directory_entry_offset(7), rom::slot_address(2));
  const rom::RomSet without_images(in_slot);
  const rom::RomSet with_images(in_slot, rom::RomPair(rom::kMazeChipSize));
  rom::RomPair odd_entry = sample().program;
  // An address 0x10 bytes past a slot's start lies in the 5A/5B pair but begins no slot, which
  // leads to the kNoSlotStarts refusal.
  odd_entry.set_long_word(rom::directory_entry_offset(7), rom::slot_address(2) + 0x10);
  const rom::RomSet off_slot(odd_entry, rom::RomPair(rom::kMazeChipSize));
  std::vector<Replacement> many;
  for (int maze = 1; maze <= 116 && many.size() < 17; maze += 6)
    many.push_back({maze, noise(maze)});
  struct Case {
    const rom::RomSet* set;
    std::vector<Replacement> replacements;
    PackOptions options;
    PackProblem problem;
    std::optional<packer::MazePairBlock> blocked;
  };
  // The rows reach three kinds of problem and each of the four blocks asserted in these tests, so
  // the wording of each is searched. In the last row the maze replaced is 42, while the one that
  // blocks is maze 7.
  const Case cases[] = {
      {&sample_rom_set(), {{42, noise(1)}}, {true, false}, PackProblem::kNoRoom, std::nullopt},
      {&sample_rom_set(), many, {true, true}, PackProblem::kNoSlot, std::nullopt},
      {&without_images,
       {{7, noise(7)}},
       {true, true},
       PackProblem::kInMazePair,
       packer::MazePairBlock::kNoMazeImages},
      {&with_images,
       {{7, noise(7)}},
       {true, false},
       PackProblem::kInMazePair,
       packer::MazePairBlock::kSlotsNotAllowed},
      {&off_slot,
       {{7, noise(7)}},
       {true, true},
       PackProblem::kInMazePair,
       packer::MazePairBlock::kNoSlotStarts},
      {&without_images,
       {{42, noise(1)}},
       {true, true},
       PackProblem::kInMazePair,
       packer::MazePairBlock::kNewImagesLoseIt},
  };
  for (const Case& c : cases) {
    auto refused = packer::pack_set(*c.set, c.replacements, c.options);
    ASSERT_FALSE(refused.ok());
    const packer::PackFailure& failure = refused.error();
    EXPECT_EQ(failure.problem, c.problem) << failure.message;
    EXPECT_EQ(failure.blocked, c.blocked) << failure.message;
    // The message and all advice lines are joined before the search, which is case-sensitive: a
    // capitalised control name is caught, while the same word in lower case within a sentence is
    // not.
    std::string said = failure.message;
    for (const std::string& line : packer::advice_lines(failure))
      said += "\n" + line;
    for (const char* control : {"--", "Store", "button", "Open"})
      EXPECT_EQ(said.find(control), std::string::npos) << control << " in " << said;
  }
}

}  // namespace
