// CHIP_CHECK pack on a whole ROM set, from the sample set: the folder that extract wrote goes
// back changing nothing or exactly the edited mazes, an overflow goes to a 5A/5B slot with
// --slots and reads back through the four-image extract, and the refusals name what would
// help. Also the set commands' warning for swapped images, and the small command-line mends.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "level_editor/core/level.h"
#include "maze_packer/maze_encoder.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/rom_set.h"
#include "tests/chip_check/fixtures.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::run;
using test_support::TempDir;

using chip_check_test::level_name;
using chip_check_test::sample;

// Cells no run shortens: a record far larger than the sample maze's.
void fill_with_noise(Bytes& level, unsigned seed) {
  // The header keeps its bytes, so only the cells change. Each cell is bits 7 to 12 of the
  // product, which keeps it in 0 to 63 and gives the same bytes whether size_t has 32 or 64 bits.
  // With seed 1, bytes 11 and 12 of the file become 0 and 51. Another seed starts 131 steps
  // further along for each unit, so levels filled with different seeds differ.
  for (std::size_t k = level::kHeaderSize; k < level.size(); ++k)
    level[k] = static_cast<std::uint8_t>(((k + seed * 131) * 2654435761u >> 7) % 64);
}

// The base fixture supplies the temporary folder dir_, the sample's 10A and 10B as a_ and b_, and
// the extracted level files through maze_file. The tests may overwrite the files under mazes/, but
// take a_ and b_ as the state to compare with.
class PackSet : public chip_check_test::ExtractedSample {
 protected:
  // The final slash matters for the exit code: a missing folder named with it is bad input, while
  // the same word without it is a usage error, as the table of refusals below shows.
  std::string folder() const { return dir_.file("mazes") + "/"; }
};

TEST_F(PackSet, TheExtractedFolderGoesBackAsTheSetItCameFrom) {
  const std::string new_a = dir_.file("new10A"), new_b = dir_.file("new10B");
  auto packed = run({"pack", a_, b_, new_a, new_b, folder()});
  ASSERT_EQ(packed.code, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  EXPECT_NE(packed.out.find("117 mazes unchanged"), std::string::npos) << packed.out;
  // The newlines on both sides make this match a whole line of the output and not part of a longer
  // one.
  EXPECT_NE(packed.out.find("\nnothing changed\n"), std::string::npos) << packed.out;
  EXPECT_EQ(packed.out.find("\nmaze "), std::string::npos) << "no maze listed: " << packed.out;
  // Comparing inside EXPECT_TRUE keeps a mismatch to one short message; EXPECT_EQ would print both
  // images' bytes.
  EXPECT_TRUE(test_support::read_file(new_a) == test_support::read_file(a_));
  EXPECT_TRUE(test_support::read_file(new_b) == test_support::read_file(b_));
}

TEST_F(PackSet, AnEditedFolderChangesExactlyTheEditedMazes) {
  // Maze 5 takes maze 6's cells, which fit its bank; everything else as extracted.
  Bytes five = test_support::read_file(maze_file(5));
  const Bytes six = test_support::read_file(maze_file(6));
  // Byte 11 is where the cells start, so maze 5 keeps its own header and takes 992 cells from maze
  // 6.
  std::copy(six.begin() + 11, six.end(), five.begin() + 11);
  dir_.write("mazes/" + level_name(5), five);
  const std::string new_a = dir_.file("new10A"), new_b = dir_.file("new10B");
  auto packed = run({"pack", a_, b_, new_a, new_b, folder()});
  ASSERT_EQ(packed.code, 0) << packed.err;
  // rfind with position 0 can match only at the start, so this says that the output begins with
  // maze 5's line.
  EXPECT_EQ(packed.out.rfind("maze 5: ", 0), 0u) << packed.out;
  EXPECT_NE(packed.out.find("116 mazes unchanged"), std::string::npos) << packed.out;

  // Only maze 5's old record and its entry's low 12 bits differ.
  const rom::RomSet before(
      rom::RomPair::from_chips(test_support::read_file(a_), test_support::read_file(b_)));
  const rom::RomSet after(
      rom::RomPair::from_chips(test_support::read_file(new_a), test_support::read_file(new_b)));
  const rom::SetMaze old5 = before.maze(5);
  const std::size_t first = old5.place.offset;
  // bytes_read counts the cell stream without the 11 header bytes before it, so both are added. A
  // record at 0x2000 with a stream of 300 bytes covers 0x2000 up to but not including 0x2137.
  const std::size_t end = first + 11 + old5.decoded.result.bytes_read;
  const std::size_t entry = rom::directory_entry_offset(5);
  // Every differing byte must lie in the old record or in the part of the entry that may change,
  // so a record moved without need, or a byte touched in another bank, is reported with its
  // offset.
  for (std::size_t at = 0; at < before.program().size(); ++at) {
    if (before.program().byte(at) == after.program().byte(at))
      continue;
    // The entry is four bytes with the highest first: entry + 3 holds bits 0 to 7 and entry + 2
    // bits 8 to 15. An XOR below 16 means that only bits 8 to 11 changed: 0x21 to 0x2A gives 0x0B
    // and passes, 0x21 to 0x31 gives 0x10 and does not. The maze thus stays in its bank.
    bool allowed = (at >= first && at < end) || at == entry + 3 ||
                   (at == entry + 2 && (before.program().byte(at) ^ after.program().byte(at)) < 16);
    EXPECT_TRUE(allowed) << "pair byte " << at;
  }
  // The byte check alone would accept damage to a record that shares bytes with maze 5's, so each
  // other maze is decoded from both sets and compared.
  for (int maze = 1; maze <= 117; ++maze) {
    if (maze != 5) {
      ASSERT_EQ(after.maze(maze).decoded.level, before.maze(maze).decoded.level) << maze;
    }
  }
  EXPECT_EQ(after.maze(5).decoded.level.cells,
            level::parse_level(std::span<const std::uint8_t, 1003>(five.data(), 1003)).cells);
}

// Maze 52 made bare and maze 50 grown past either record but not past both: the free bytes
// join only when records between move, and CHIP_CHECK lists each record moved as the packer
// reports it.
TEST_F(PackSet, RecordsMovedToMakeRoomAreListed) {
  const rom::RomSet set(
      rom::RomPair::from_chips(test_support::read_file(a_), test_support::read_file(b_)));
  Bytes empty = test_support::read_file(maze_file(52));
  // Cells that are all zero encode into a short stream, which frees most of maze 52's record for
  // maze 50.
  std::fill(empty.begin() + 11, empty.end(), 0);
  const level::Level bare =
      level::parse_level(std::span<const std::uint8_t, 1003>(empty.data(), 1003));
  // Gives the size a level's record would have in the ROM, the 11 header bytes and the encoded
  // stream, so that it can be set against r50 and r52, which count the stored records the same
  // way.
  const auto record = [](const level::Level& level) {
    return 11 + packer::encode_maze_stream(level.cells).value().stream.size();
  };
  const std::size_t r50 = 11 + set.maze(50).decoded.result.bytes_read;
  const std::size_t r52 = 11 + set.maze(52).decoded.result.bytes_read;
  Bytes fifty = test_support::read_file(maze_file(50));
  std::fill(fifty.begin() + 11, fifty.end(), 0);
  level::Level grown = level::parse_level(std::span<const std::uint8_t, 1003>(fifty.data(), 1003));
  // Maze 50 starts bare and gets one more noisy cell on each pass, until its record is longer than
  // the larger old one. Stopping at the first such size keeps the excess small. Had the old
  // records 300 and 280 bytes, the loop would end just past 300, and a bare record of 30 would
  // still leave the two well under 580 together.
  for (std::size_t k = 0; record(grown) <= std::max(r50, r52); ++k) {
    fifty[11 + k] = static_cast<std::uint8_t>((k * 2654435761u >> 7) % 64);
    grown = level::parse_level(std::span<const std::uint8_t, 1003>(fifty.data(), 1003));
  }
  // The test rests on this: if the two new records outgrew the two old ones, the pack might be
  // refused for want of room instead of moving records.
  ASSERT_LE(record(grown) + record(bare), r50 + r52);
  const std::vector<packer::Replacement> replacements{{50, grown}, {52, bare}};
  // kNever matches the command below, which has no --slots, so both must come to the same layout
  // and the same list of moves.
  auto packed = packer::pack(set, replacements, packer::SlotUse::kNever);
  ASSERT_TRUE(packed.ok()) << packed.error().message;
  const std::vector<std::string> moved = packer::moved_lines(packed.value().packed);
  // With an empty list the loop over the moved lines would check nothing and the test would still
  // pass.
  ASSERT_FALSE(moved.empty());

  const std::string new_a = dir_.file("new10A"), new_b = dir_.file("new10B");
  auto written = run({"pack", a_, b_, new_a, new_b, "50=" + dir_.write("fifty.lvl", fifty),
                      "52=" + dir_.write("empty.lvl", empty)});
  ASSERT_EQ(written.code, 0) << written.err;
  // Each line is looked for with a newline before and after it, so it must stand whole and after
  // some other line of the output.
  for (const std::string& line : moved)
    EXPECT_NE(written.out.find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                       << written.out;
  EXPECT_TRUE(test_support::read_file(new_a) == packed.value().a10);
}

TEST_F(PackSet, AnOverflowGoesToA5A5BSlotWithSlotsAndReadsBackThroughExtract) {
  Bytes edited = test_support::read_file(maze_file(42));
  fill_with_noise(edited, 1);
  const std::string level = dir_.write("noisy.lvl", edited);
  const std::string new_a = dir_.file("new10A"), new_b = dir_.file("new10B");
  const std::string new_5a = dir_.file("new5A"), new_5b = dir_.file("new5B");

  // The folder's entries are taken after the level file is written and before the refused run, so
  // any output left behind by the refusal shows as a difference.
  const auto before = dir_.entries();
  auto refused = run({"pack", a_, b_, new_a, new_b, "42=" + level});
  EXPECT_EQ(refused.code, chip_check::kExitNoRoom);
  EXPECT_NE(refused.err.find("bank 0x2000 (mazes 34 to 48): the new records need "),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("bytes over"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--slots NEW5A NEW5B"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("bits 12"), std::string::npos) << refused.err;
  EXPECT_EQ(dir_.entries(), before);

  auto packed = run({"pack", a_, b_, new_a, new_b, "42=" + level, "--slots", new_5a, new_5b});
  ASSERT_EQ(packed.code, 0) << packed.err;
  EXPECT_NE(packed.out.find("maze 42: in 5A/5B slot 0"), std::string::npos) << packed.out;
  const Bytes a5 = test_support::read_file(new_5a), b5 = test_support::read_file(new_5b);
  ASSERT_EQ(a5.size(), 32768u);
  // A 5A or 5B image is 32768 bytes whose two halves of 16384 hold the same bytes, and pack must
  // write them both that way.
  EXPECT_TRUE(rom::halves_equal(a5) && rom::halves_equal(b5));

  auto extracted = run({"extract", new_a, new_b, new_5a, new_5b, dir_.file("back")});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  for (int maze = 1; maze <= 117; ++maze) {
    const Bytes got = test_support::read_file(dir_.file("back/" + level_name(maze)));
    if (maze == 42) {
      // Maze 42 is compared as a whole file, header and all, and the other 116 against the files
      // first extracted, so moving one maze to a slot may not disturb its neighbours.
      ASSERT_TRUE(got == edited) << "maze 42 from its slot, all 1003 bytes";
      continue;
    }
    ASSERT_TRUE(got == test_support::read_file(maze_file(maze))) << maze;
  }

  // Those four again, the slot maze replaced in its slot and another overflow to slot 1.
  Bytes other = test_support::read_file(maze_file(70));
  fill_with_noise(other, 2);
  // The new seed gives maze 42 other cells than slot 0 holds now. If the second pack left the old
  // ones there, the comparison with edited at the end would fail.
  fill_with_noise(edited, 3);
  const std::string level70 = dir_.write("noisy70.lvl", other);
  dir_.write("noisy.lvl", edited);
  const std::string a2 = dir_.file("a2"), b2 = dir_.file("b2"), a52 = dir_.file("a52"),
                    b52 = dir_.file("b52");
  // With four images in front of the outputs, pack starts from a set whose slot 0 is taken. Maze
  // 42 must keep that slot instead of using a second one, and maze 70 takes the next free one.
  auto again = run({"pack", new_a, new_b, new_5a, new_5b, a2, b2, "42=" + level, "70=" + level70,
                    "--slots", a52, b52});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("maze 42: in 5A/5B slot 0"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("maze 70: in 5A/5B slot 1"), std::string::npos) << again.out;
  auto back2 = run({"extract", a2, b2, a52, b52, dir_.file("back2"), "42", "70"});
  ASSERT_EQ(back2.code, 0) << back2.err;
  EXPECT_TRUE(test_support::read_file(dir_.file("back2/maze_042.lvl")) == edited);
  EXPECT_TRUE(test_support::read_file(dir_.file("back2/maze_070.lvl")) == other);
}

TEST_F(PackSet, MoreOverflowThanSlotsIsRefusedWithTheCount) {
  std::vector<std::string> args{"pack", a_, b_, dir_.file("n10A"), dir_.file("n10B")};
  // Mazes 1, 7, 13 and so on to 103 make 18, two more than there are slots. Their noise is seeded
  // by the maze number, so no two files are alike.
  for (int maze = 1; maze <= 103; maze += 6) {
    Bytes level = test_support::read_file(maze_file(maze));
    fill_with_noise(level, static_cast<unsigned>(maze));
    args.push_back(std::to_string(maze) + "=" + dir_.write("n" + std::to_string(maze), level));
  }
  // Five words come before the mazes: the command, two inputs and two outputs. The check stands
  // before --slots is added, so it counts just the mazes.
  ASSERT_EQ(args.size(), 5u + 18u);
  args.insert(args.end(), {"--slots", dir_.file("n5A"), dir_.file("n5B")});
  const auto before = dir_.entries();
  auto refused = run(args);
  EXPECT_EQ(refused.code, chip_check::kExitNoRoom);
  EXPECT_NE(refused.err.find("CHIP_CHECK: 18 mazes ("), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("16 of the 16 slots are free"), std::string::npos) << refused.err;
  EXPECT_EQ(dir_.entries(), before);
}

// The over-full bank that every front end words: every slot taken by 16 mazes packed into
// 5A/5B, then maze 42 as noise. CHIP_CHECK says the packer's refusal and names its option.
TEST_F(PackSet, AnOverFullBankIsRefusedInTheCommandLinesWords) {
  std::vector<std::string> args{"pack", a_, b_, dir_.file("f10A"), dir_.file("f10B")};
  // Mazes 1, 8, 15 and so on to 106 make exactly 16, one for each slot. Maze 8 is the second and
  // lands in slot 1, which the last refusal of this test relies on; maze 42 is not among them and
  // stays in its bank.
  for (int maze = 1; maze <= 106; maze += 7) {
    Bytes level = test_support::read_file(maze_file(maze));
    fill_with_noise(level, static_cast<unsigned>(maze));
    args.push_back(std::to_string(maze) + "=" + dir_.write("n" + std::to_string(maze), level));
  }
  args.insert(args.end(), {"--slots", dir_.file("f5A"), dir_.file("f5B")});
  // This pack only prepares the full set. If it failed, the images read below would not exist, so
  // the test stops here.
  ASSERT_EQ(run(args).code, 0);
  const std::vector<std::string> full{dir_.file("f10A"), dir_.file("f10B"), dir_.file("f5A"),
                                      dir_.file("f5B")};
  Bytes noisy = test_support::read_file(maze_file(42));
  fill_with_noise(noisy, 1);
  const std::string level = dir_.write("noisy.lvl", noisy);

  const auto before = dir_.entries();
  auto refused = run({"pack", full[0], full[1], full[2], full[3], dir_.file("n10A"),
                      dir_.file("n10B"), "42=" + level});
  EXPECT_EQ(refused.code, chip_check::kExitNoRoom);
  EXPECT_EQ(dir_.entries(), before);
  // The packer's values, as CHIP_CHECK words them.
  const rom::RomSet set(
      rom::RomPair::from_chips(test_support::read_file(full[0]), test_support::read_file(full[1])),
      rom::maze_pair_from_chips(test_support::read_file(full[2]),
                                test_support::read_file(full[3])));
  const packer::Replacement replacement{
      42, level::parse_level(std::span<const std::uint8_t, 1003>(noisy.data(), 1003))};
  // The library is asked for the same replacement on the same set, and its refusal supplies the
  // expected message and advice. The test then holds the command to the packer's values without
  // repeating their numbers here.
  auto failure = packer::pack(set, std::span(&replacement, 1), packer::SlotUse::kNever);
  ASSERT_FALSE(failure.ok());
  // With no slot free, the packer's advice is a single line. The comparison below uses advice[0]
  // alone, so the size is asserted first.
  ASSERT_EQ(failure.error().slots_free, 0u);
  const std::vector<std::string> advice = packer::advice_lines(failure.error());
  ASSERT_EQ(advice.size(), 1u);
  // Standard error is compared in full: the message with the command's name before it and the note
  // that nothing was written, then the advice carried on by the command's own option.
  EXPECT_EQ(refused.err, "CHIP_CHECK: " + failure.error().message + "; nothing written\n" +
                             advice[0] +
                             ", or give --slots NEW5A NEW5B to put what does not fit into a "
                             "5A/5B slot.\n");
  EXPECT_EQ(refused.err.find("Store"), std::string::npos) << refused.err;

  // A maze in its slot is replaced there only with --slots, which the refusal names.
  auto in_slot = run({"pack", full[0], full[1], full[2], full[3], dir_.file("n10A"),
                      dir_.file("n10B"), "8=" + maze_file(9)});
  EXPECT_EQ(in_slot.code, chip_check::kExitBadInput);
  EXPECT_NE(in_slot.err.find("points into 5A/5B (slot 1); give --slots NEW5A NEW5B to replace it "
                             "in its slot; nothing written"),
            std::string::npos)
      << in_slot.err;
  EXPECT_EQ(in_slot.err.find("bits 12"), std::string::npos) << in_slot.err;
  EXPECT_EQ(dir_.entries(), before);
}

// A folder is named as a shell's completion or a user types it: with or without its slash, for
// the folder pack reads and the folders extract and render write.
TEST_F(PackSet, AFolderIsAFolderWithOrWithoutItsSlash) {
  Bytes five = test_support::read_file(maze_file(5));
  const Bytes six = test_support::read_file(maze_file(6));
  // Maze 5 is edited so that a pack which quietly ignored the folder would be noticed: its output
  // would equal a_.
  std::copy(six.begin() + 11, six.end(), five.begin() + 11);
  dir_.write("mazes/" + level_name(5), five);
  std::vector<Bytes> written;
  for (const std::string& name : {dir_.file("mazes") + "/", dir_.file("mazes")}) {
    const std::string new_a = dir_.file("new10A"), new_b = dir_.file("new10B");
    auto packed = run({"pack", a_, b_, new_a, new_b, name});
    ASSERT_EQ(packed.code, 0) << name << ": " << packed.err;
    EXPECT_NE(packed.out.find("116 mazes unchanged"), std::string::npos) << packed.out;
    // Both passes write to the same new10A, so the bytes are kept in memory before the second pass
    // replaces the file.
    written.push_back(test_support::read_file(new_a));
  }
  EXPECT_TRUE(written[0] == written[1]);
  EXPECT_FALSE(written[0] == test_support::read_file(a_)) << "maze 5 went in";

  for (const char* out : {"out", "out/"}) {
    auto extracted = run({"extract", a_, b_, dir_.file("x_" + std::string(out)), "5"});
    ASSERT_EQ(extracted.code, 0) << out << ": " << extracted.err;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("x_out/" + level_name(5)))) << out;
    // The folder is removed before the next pass; otherwise the file left by the first spelling
    // would satisfy the check for the second.
    std::filesystem::remove_all(dir_.file("x_out"));
    auto rendered = run({"render", a_, b_, dir_.file("r_" + std::string(out))});
    ASSERT_EQ(rendered.code, 0) << out << ": " << rendered.err;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("r_out/contact_sheet.png"))) << out;
    std::filesystem::remove_all(dir_.file("r_out"));
  }
}

// One command line that must be refused, with the exit code and a part of the message that tells
// the user what is wrong.
struct CommandCase {
  const char* what;
  std::vector<std::string> args;  // "@x": file x of the test's folder
  int code;
  std::string err;  // a part of standard error
};

TEST_F(PackSet, RefusalsAndMendsOfTheCommandLine) {
  // This folder holds one proper level file beside the stray one, so the refusal can only come
  // from notes.txt.
  std::filesystem::create_directory(dir_.file("other"));
  dir_.write("other/" + level_name(1), test_support::read_file(maze_file(1)));
  dir_.write("other/notes.txt", Bytes(3, 'x'));
  // The cases separate usage errors, where the words themselves are wrong, from bad input, where a
  // named folder is missing or holds the wrong files. The maze number in the last case has 20
  // digits and is above 18446744073709551615, the largest value of 64 bits, so it must be refused
  // and not wrap round to some valid maze.
  const CommandCase cases[] = {
      {"a folder with another file",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "@other/"},
       chip_check::kExitBadInput,
       "notes.txt is not maze_001.lvl to maze_117.lvl"},
      {"a maze in the folder and on the command line",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "@mazes/", "3=@mazes/maze_003.lvl"},
       chip_check::kExitUsage,
       "is given twice"},
      {"--slots without its names",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "3=@mazes/maze_003.lvl", "--slots",
        "@n5A"},
       chip_check::kExitUsage,
       "--slots needs NEW5A NEW5B"},
      {"--slots output over an input",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "3=@mazes/maze_003.lvl", "--slots",
        "@n5A", "@10B.bin"},
       chip_check::kExitUsage,
       "names the input"},
      {"a word that is no folder and no N=LEVEL",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "@nosuch", "3=@mazes/maze_003.lvl"},
       chip_check::kExitUsage,
       "nosuch' is not N=LEVEL.lvl, nor a folder of level files (not found)"},
      {"a file where a folder could be",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "@mazes/maze_003.lvl"},
       chip_check::kExitUsage,
       "maze_003.lvl' is not N=LEVEL.lvl, nor a folder of level files (a file, not a folder)"},
      {"a stray word after the outputs of a four-image set",
       {"pack", "@10A.bin", "@10B.bin", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "@nosuch",
        "3=@mazes/maze_003.lvl"},
       chip_check::kExitUsage,
       "nosuch' is not N=LEVEL.lvl"},
      {"a folder named with a slash that does not exist",
       {"pack", "@10A.bin", "@10B.bin", "@n10A", "@n10B", "@nosuch/"},
       chip_check::kExitBadInput,
       "nosuch/"},
      {"extract with a number too long",
       {"extract", "@10A.bin", "@10B.bin", "@out", "99999999999999999999"},
       chip_check::kExitUsage,
       "maze 99999999999999999999 is out of range"},
  };
  const auto before = dir_.entries();
  for (const CommandCase& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      // The mark may stand inside a word: "3=@mazes/maze_003.lvl" keeps "3=" and has the rest
      // turned into a path in the test's folder. A word without the mark passes through as it is.
      std::size_t at = arg.find('@');
      // A slash is added after file() when the word ends in one, so the name surely ends with a
      // slash, which the folder cases depend on.
      args.push_back(at == std::string::npos ? arg
                                             : arg.substr(0, at) + dir_.file(arg.substr(at + 1)) +
                                                   (arg.back() == '/' ? "/" : ""));
    }
    auto outcome = run(args);
    EXPECT_EQ(outcome.code, c.code) << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << ": " << outcome.err;
    // Checked within the loop, so that a file left behind is blamed on the case that wrote it.
    EXPECT_EQ(dir_.entries(), before) << c.what;
  }
}

TEST_F(PackSet, SwappedImagesAreNamedAndNeverSwapped) {
  // The images are given as 10B, 10A. The command may point this out on standard error but must go
  // on with the order it was given.
  auto mazes = run({"mazes", b_, a_});
  EXPECT_NE(mazes.err.find(b_ + " and " + a_ +
                           " look swapped: 116 of 117 mazes read when taken the other way round"),
            std::string::npos)
      << mazes.err;
  EXPECT_NE(mazes.out.find("probably garbled"), std::string::npos) << "read as given";
  // The warning does not change the exit code: extract still succeeds with the images as named.
  auto extract = run({"extract", b_, a_, dir_.file("swapped"), "1"});
  EXPECT_EQ(extract.code, 0);
  EXPECT_NE(extract.err.find("look swapped"), std::string::npos) << extract.err;
  auto right_way = run({"mazes", a_, b_});
  EXPECT_EQ(right_way.err.find("swapped"), std::string::npos) << right_way.err;

  // lint of a chip image: one line, as a warning, and no cell warnings.
  auto lint = run({"lint", a_, maze_file(1)});
  EXPECT_EQ(lint.code, chip_check::kExitFound);
  // Taking the text up to the first newline compares the whole line, so nothing may follow "not
  // linted".
  EXPECT_EQ(lint.out.substr(0, lint.out.find('\n')),
            a_ + ": 16384 bytes, neither a level file (1003 bytes, or a name ending in .lvl) nor "
                 "an attribute file (24 bytes, or .atr); not linted");
  // The search starts at 1 to pass over the first line's own prefix at 0. Any further line about
  // the chip image would then be found.
  EXPECT_EQ(lint.out.find(a_ + ": ", 1), std::string::npos) << lint.out;
}

}  // namespace
