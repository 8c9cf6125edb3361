/*
 * Checks the command line and then info, diff, lint, mazes and bps by giving run() an argument
 * list and judging the exit code, standard output and standard error it hands back. Input files
 * are built byte by byte in a temporary folder, so the expected lines can be worked out by hand.
 * The EpromFor and DiffBytes tests go below the commands and call eprom_for and diff_bytes
 * directly. The maze tests start from sound chips and change single entries or cells to see the
 * verdict follow. Many checks compare whole lines, so the wording and column widths of the output
 * are fixed here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chip_check/chip_check.h"
#include "chip_check/image_report.h"
#include "maze_builder/chip_make.h"
#include "rom_common/checksums.h"
#include "tests/chip_check/fixtures.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::Outcome;
using chip_check_test::run;
using test_support::TempDir;

// The newlines added around both texts make the search match whole lines, the first one included.
// "-odd.bin: 3 bytes" is therefore not found in "-odd.bin: 3 bytes more", and a last line without
// a newline does not count.
bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Lines of the text that contain the needle.
std::vector<std::string> lines_with(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (line.find(needle) != std::string::npos)
      found.push_back(line);
    // A last line without a newline leaves end at npos. The loop has to stop before end + 1, which
    // would wrap to 0 and start over from the first line.
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return found;
}

// ---- the command line

struct UsageCase {
  // Becomes the test's name in the instantiation below, so it may hold only letters, digits and
  // underscores.
  std::string name;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name in a failure,
// instead of the bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class Usage : public ::testing::TestWithParam<UsageCase> {};

// Nothing here creates the files the cases name, so code 2 instead of the bad-input code also
// shows that the command line is judged before the files are.
TEST_P(Usage, IsRefusedWithCode2AndAHintOnStandardError) {
  Outcome outcome = run(GetParam().args);
  EXPECT_EQ(outcome.code, chip_check::kExitUsage);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind("CHIP_CHECK: ", 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Usage,
    ::testing::Values(UsageCase{"no_command", {}}, UsageCase{"unknown_command", {"frobnicate"}},
                      UsageCase{"info_without_files", {"info"}},
                      UsageCase{"diff_with_one_file", {"diff", "a"}},
                      UsageCase{"diff_with_three_files", {"diff", "a", "b", "c"}},
                      UsageCase{"mazes_with_one_file", {"mazes", "10A.bin"}},
                      UsageCase{"unknown_option", {"info", "--bogus", "x"}},
                      UsageCase{"scale_outside_render", {"diff", "--scale", "2", "a", "b"}},
                      UsageCase{"scale_too_large", {"render", "a", "b", "--scale", "9"}},
                      UsageCase{"bps_without_verb", {"bps"}},
                      UsageCase{"bps_unknown_verb", {"bps", "merge", "a", "b", "c"}},
                      UsageCase{"bps_apply_short", {"bps", "apply", "a", "b"}}),
    [](const auto& test) { return test.param.name; });

TEST(Help, ListsEveryCommandAndTheExitCodes) {
  Outcome outcome = run({"--help"});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.err, "");
  for (const char* word : {"info FILE", "mazes 10A 10B", "diff OLD NEW", "lint LEVEL.lvl",
                           "render LEVEL.lvl OUT.png", "bps create", "bps apply", "Exit status"}) {
    EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
  }
  // Each code from 0 to 5 must stand in a column of its own, with two spaces on both sides, so a
  // digit inside a sentence does not pass.
  for (int code = 0; code <= 5; ++code) {
    EXPECT_FALSE(lines_with(outcome.out, "  " + std::to_string(code) + "  ").empty()) << code;
  }
}

// missing-file does not exist, and for bps it is no verb either; both errors must give way to a
// --help that comes last.
TEST(Help, OfOneCommandWinsOverItsOperands) {
  for (const char* command : {"info", "mazes", "diff", "lint", "render", "bps"}) {
    Outcome outcome = run({command, "missing-file", "--help"});
    EXPECT_EQ(outcome.code, 0) << command;
    EXPECT_EQ(outcome.out.rfind(std::string("Usage: CHIP_CHECK ") + command, 0), 0u) << outcome.out;
  }
}

TEST(CommandLine, DoubleDashTakesANameThatBeginsWithADash) {
  TempDir dir;
  dir.write("-odd.bin", {1, 2, 3});
  std::string cwd_name = "-odd.bin";
  std::filesystem::path old = std::filesystem::current_path();
  // A full path would not begin with a dash, so the bare name needs the process to stand in the
  // temporary folder. The old folder is set back before the checks, because the current folder
  // belongs to the whole process and later tests share it.
  std::filesystem::current_path(dir.path());
  Outcome outcome = run({"info", "--", cwd_name});
  std::filesystem::current_path(old);
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(has_line(outcome.out, "-odd.bin: 3 bytes")) << outcome.out;
}

// ---- info

TEST(EpromFor, NamesTheExactChipOrTheSmallestThatHoldsTheImage) {
  struct Case {
    std::uint64_t size;
    const char* eprom;  // nullptr: none
    bool exact;
  };
  // The sizes sit at the edges: 2048 fills a 27C16, 2049 moves on to the 27C32 without being
  // exact, 1048576 is the largest that fits and one byte more has no chip. An empty image has none
  // either.
  const Case cases[] = {
      {0, nullptr, false},       {1, "27C16", false},       {2048, "27C16", true},
      {2049, "27C32", false},    {16383, "27C128", false},  {16384, "27C128", true},
      {16385, "27C256", false},  {32768, "27C256", true},   {65536, "27C512", true},
      {1048576, "27C080", true}, {1048577, nullptr, false},
  };
  for (const Case& c : cases) {
    chip_check::EpromFit fit = chip_check::eprom_for(c.size);
    if (c.eprom == nullptr) {
      EXPECT_EQ(fit.eprom, nullptr) << c.size;
      continue;
    }
    ASSERT_NE(fit.eprom, nullptr) << c.size;
    EXPECT_EQ(fit.eprom->name, c.eprom) << c.size;
    EXPECT_EQ(fit.exact, c.exact) << c.size;
  }
}

TEST(Info, ReportsSizeEpromChecksumsAndHalves) {
  TempDir dir;
  // The nine digits are the usual check input for CRC32, whose known result is cbf43926.
  std::string check = dir.write("check.bin", Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'});
  Bytes program = test_support::pattern(16384, 1, 3);
  std::string a10 = dir.write("10A.bin", program);
  Bytes twice = test_support::pattern(16384, 4, 9);
  twice.insert(twice.end(), twice.begin(), twice.end());
  std::string a5 = dir.write("5A.bin", twice);
  Bytes hero = twice;
  // Byte 20000 lies in the upper half, opposite byte 3616 of the lower, so this one flipped bit
  // makes the halves differ.
  hero[20000] ^= 1;
  std::string a6 = dir.write("6A.bin", hero);

  Outcome outcome = run({"info", check, a10, a5, a6});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const std::string& out = outcome.out;
  EXPECT_TRUE(has_line(out, check + ": 9 bytes"));
  EXPECT_TRUE(has_line(out, "  CRC32   cbf43926"));
  EXPECT_TRUE(has_line(out, "  SHA-1   f7c3bc1d808e04732adf679965ccc34ca7ae3441"));
  EXPECT_TRUE(has_line(out, "  sum8    0xdd"));  // '1' + ... + '9' = 477 = 0x1dd
  EXPECT_TRUE(has_line(out, "  sum16   0x01dd"));
  EXPECT_TRUE(has_line(
      out, "  EPROM   none fits exactly; the smallest that holds it is the 27C16 (2048 bytes)"));
  EXPECT_TRUE(has_line(out, "  EPROM   27C128"));
  EXPECT_TRUE(has_line(out, "  CRC32   " + rom::crc32_hex(rom::crc32(program))));
  EXPECT_EQ(lines_with(out, "  EPROM   27C256").size(), 2u);
  EXPECT_EQ(lines_with(out, "  halves  equal").size(), 1u);
  EXPECT_EQ(lines_with(out, "  halves  differ").size(), 1u);
  EXPECT_EQ(lines_with(out, "halves").size(), 2u);  // only 32768-byte images have them
}

TEST(Info, ReportsTheReadableFilesAndFailsForTheOthers) {
  TempDir dir;
  std::string good = dir.write("good.bin", Bytes(10, 0));
  // The missing file comes first, so the good file is reported only if a failure does not end the
  // run; the exit code still tells of it. "Is a directory" is the system's own wording on POSIX.
  Outcome outcome = run({"info", dir.file("missing.bin"), good, dir.path().string()});
  EXPECT_EQ(outcome.code, chip_check::kExitBadInput);
  EXPECT_TRUE(has_line(outcome.out, good + ": 10 bytes"));
  EXPECT_TRUE(has_line(outcome.err, "CHIP_CHECK: " + dir.file("missing.bin") + ": not found"));
  EXPECT_NE(outcome.err.find(dir.path().string() + ": cannot read: Is a directory"),
            std::string::npos)
      << outcome.err;
}

// ---- diff

TEST(DiffBytes, FindsEachRunOfDifferingBytes) {
  struct Case {
    Bytes old_image;
    Bytes new_image;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // first, length
    std::size_t differing;
  };
  // {1,2,3,4,5} against {1,9,9,4,9} differs at 1, 2 and 4: neighbours join into the range (1, 2),
  // the lone byte is (4, 1), and differing is 3. Just the common length is compared, so {1,2,3,4}
  // against {7,2} gives one range, and same_size is false.
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, {}, 0},       {{1, 2, 3}, {9, 2, 3}, {{0, 1}}, 1},
      {{1, 2, 3}, {1, 2, 9}, {{2, 1}}, 1}, {{1, 2, 3, 4, 5}, {1, 9, 9, 4, 9}, {{1, 2}, {4, 1}}, 3},
      {{1, 2, 3}, {1, 2, 3, 4}, {}, 0},  // the extra byte is no range
      {{1, 2, 3, 4}, {7, 2}, {{0, 1}}, 1}, {{}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    chip_check::ByteDiff diff = chip_check::diff_bytes(c.old_image, c.new_image);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const auto& r : diff.ranges)
      ranges.emplace_back(r.first, r.length);
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(diff.differing, c.differing);
    EXPECT_EQ(diff.same_size, c.old_image.size() == c.new_image.size());
  }
}

TEST(Diff, ShowsRangesWithOldAndNewValuesAndASummary) {
  TempDir dir;
  Bytes old_image(0x200, 0x00);
  Bytes new_image = old_image;
  new_image[0x10] = 0xAB;
  for (std::size_t i = 0x100; i < 0x10A; ++i)
    new_image[i] = static_cast<std::uint8_t>(i - 0xFF);
  new_image.insert(new_image.end(), {0xEE, 0xEE});
  std::string old_name = dir.write("old.bin", old_image);
  std::string new_name = dir.write("new.bin", new_image);

  Outcome outcome = run({"diff", old_name, new_name});
  EXPECT_EQ(outcome.code, chip_check::kExitFound);
  // The run of ten shows its first eight values and then an ellipsis. The two bytes past the end
  // of the old file get a line of their own but stay out of the summary, where 11 is 1 + 10 and
  // the ranges are two.
  EXPECT_EQ(outcome.out,
            "0x0010-0x0010  1 byte   old 00  new ab\n"
            "0x0100-0x0109  10 bytes  old 00 00 00 00 00 00 00 00 ...  new 01 02 03 04 05 06 07 "
            "08 ...\n"
            "0x0200-0x0201  2 bytes  only in " +
                new_name +
                "\n"
                "11 bytes differ in 2 ranges; the sizes differ: " +
                old_name + " has 512 bytes, " + new_name + " 514\n");
}

TEST(Diff, EqualFilesGiveZero) {
  TempDir dir;
  Bytes image = test_support::pattern(16384, 2);
  Outcome outcome = run({"diff", dir.write("a.bin", image), dir.write("b.bin", image)});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_NE(outcome.out.find("are equal: 16384 bytes"), std::string::npos) << outcome.out;
}

// CHIP_MAKE changes only the entries of mazes 1 to n: chip offsets 2k + 4 and 2k + 5 of both
// 10A and 10B for maze k.
TEST(Diff, OfAChipMakeResultShowsOnlyTheDirectoryEntries) {
  TempDir dir;
  rom::RomPair program(rom::kProgramChipSize);
  for (std::size_t i = 0; i < program.size(); ++i) {
    program.set_byte(i, static_cast<std::uint8_t>(i * 31 + 11));
  }
  const std::size_t count = 5;
  Bytes old_a, old_b, new_a, new_b;
  rom::write_rom_pair(program, old_a, old_b);
  rom::write_rom_pair(maze_builder::copy_with_directory_patch(program, count), new_a, new_b);

  for (auto [old_chip, new_chip] : {std::pair{&old_a, &new_a}, {&old_b, &new_b}}) {
    Outcome outcome =
        run({"diff", dir.write("old.bin", *old_chip), dir.write("new.bin", *new_chip)});
    EXPECT_EQ(outcome.code, chip_check::kExitFound);
    std::size_t listed = 0;
    for (const std::string& line : lines_with(outcome.out, "  old ")) {
      // A range line begins like "0x0006-0x000f": its first offset stands at columns 2 to 5 and
      // its last at 9 to 12, both in hex.
      std::size_t first = std::stoul(line.substr(2, 4), nullptr, 16);
      std::size_t last = std::stoul(line.substr(9, 4), nullptr, 16);
      // With count 5 the allowed offsets are 6 to 15: 2 * 1 + 4 for maze 1 and 2 * 5 + 5 for maze
      // 5.
      EXPECT_GE(first, 2 * 1 + 4) << line;
      EXPECT_LE(last, 2 * count + 5) << line;
      listed += last - first + 1;
    }
    // Counts the differing bytes apart from the command, so the listed ranges have to add up to
    // just that many. The check for more than 0 keeps two equal chips from passing.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < old_chip->size(); ++i)
      differing += (*old_chip)[i] != (*new_chip)[i];
    EXPECT_EQ(listed, differing);
    EXPECT_GT(differing, 0u);
  }
}

// ---- lint

TEST(LintCommand, PrefixesEachWarningWithItsFileAndSetsTheExitCode) {
  TempDir dir;
  std::string clean = dir.write("clean.lvl", chip_check_test::clean_level());
  Bytes faulty_bytes = chip_check_test::clean_level();
  // Floor at row 2, column 2 covers the clean level's start tile, which brings the warning about
  // the missing start; the next line adds the forbidden tile 61.
  faulty_bytes[chip_check_test::cell_offset(2, 2)] = level::kFloor;
  faulty_bytes[chip_check_test::cell_offset(4, 9)] = level::kDoNotUseTile;
  std::string faulty = dir.write("faulty.lvl", faulty_bytes);

  Outcome only_clean = run({"lint", clean});
  EXPECT_EQ(only_clean.code, 0);
  EXPECT_EQ(only_clean.out, "0 warnings in 0 of 1 file\n");

  Outcome both = run({"lint", clean, faulty});
  EXPECT_EQ(both.code, chip_check::kExitFound);
  EXPECT_EQ(both.out, faulty + ": row 4, column 9: \"Do Not Use\" (61) is used\n" + faulty +
                          ": no \"Must Have A Start\" (15) tile\n2 warnings in 1 of 2 files\n");

  // A file that cannot be read outranks warnings in the exit code, yet the warnings of the other
  // file are still printed.
  Outcome with_missing = run({"lint", faulty, dir.file("gone.lvl")});
  EXPECT_EQ(with_missing.code, chip_check::kExitBadInput);
  EXPECT_FALSE(lines_with(with_missing.out, faulty + ": ").empty());
}

// Whatever its name, a file of the wrong size for its kind is one line, not a line a byte.
TEST(LintCommand, AFileOfAnotherSizeIsOneLineWhateverItsName) {
  TempDir dir;
  Bytes chip(16384, 0xC9);  // every byte above 63
  Bytes long_level = chip_check_test::clean_level();
  long_level.resize(level::kFileSize + 1, 0xFF);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string line;  // after "NAME: "
  };
  // The name decides first: level.atr has the size of a level file but is judged as an attribute
  // file, and .LVL counts like .lvl. chip.bin has neither a known ending nor a known size, so the
  // message names both kinds.
  const Case cases[] = {
      {"chip.lvl", chip, "16384 bytes; a level file has 1003, so it is no level file; not linted"},
      {"CHIP.LVL", chip, "16384 bytes; a level file has 1003, so it is no level file; not linted"},
      {"long.lvl", long_level,
       "1004 bytes; a level file has 1003, so it is no level file; not linted"},
      {"short.lvl", Bytes(900, level::kFloor),
       "900 bytes; a level file has 1003, so its cells are not all there"},
      {"chip.atr", chip, "more than 24 bytes; an attribute file has 24"},
      {"level.atr", chip_check_test::clean_level(), "more than 24 bytes; an attribute file has 24"},
      {"chip.bin", chip,
       "16384 bytes, neither a level file (1003 bytes, or a name ending in .lvl) nor an attribute "
       "file (24 bytes, or .atr); not linted"},
  };
  for (const Case& c : cases) {
    std::string path = dir.write(c.name, c.bytes);
    Outcome outcome = run({"lint", path});
    EXPECT_EQ(outcome.code, chip_check::kExitFound) << c.name;
    // The whole output is compared, so the many chip bytes above 63 cannot add lines of their own.
    EXPECT_EQ(outcome.out, path + ": " + c.line + "\n1 warning in 1 of 1 file\n") << c.name;
  }
}

// ---- mazes

// One clean record of 992 literal cells at in-bank offset 0x200 of every bank; every maze's
// entry names its bank's record unless the test says otherwise.
rom::RomPair clean_program(const std::vector<std::pair<int, std::uint32_t>>& entries = {}) {
  std::vector<chip_check_test::Record> records;
  Bytes level = chip_check_test::patterned_level(7);
  for (const rom::Bank& bank : rom::kBankTable) {
    // patterned_level gives a level file: 11 header bytes, then 992 cells. A record takes the two
    // parts separately, together with a maze number that places it in this bank.
    records.push_back({bank.first_maze, 0x200, Bytes(level.begin(), level.begin() + 11),
                       Bytes(level.begin() + 11, level.end())});
  }
  rom::RomPair pair = chip_check_test::program_pair(records);
  // One value serves all mazes, since the same in-bank offset means another place in each bank.
  for (int maze = 1; maze <= rom::kMazeCount; ++maze) {
    pair.set_long_word(rom::directory_entry_offset(maze), 0x00000200);
  }
  for (auto [maze, entry] : entries)
    pair.set_long_word(rom::directory_entry_offset(maze), entry);
  return pair;
}

struct DirectoryCase {
  std::string name;
  std::vector<std::pair<int, std::uint32_t>> entries;
  int code;
  std::string summary;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) {
  *os << c.name;
}

class MazesOfAProgramPair : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(MazesOfAProgramPair, ListsAllMazesAndFlagsTheGarbledOnes) {
  TempDir dir;
  auto names = chip_check_test::write_pair(dir, clean_program(GetParam().entries), "10A", "10B");
  Outcome outcome = run({"mazes", names[0], names[1]});
  EXPECT_EQ(outcome.code, GetParam().code) << outcome.err;
  EXPECT_TRUE(has_line(outcome.out, GetParam().summary)) << outcome.out;
  // A maze in 5A/5B, with no 5A/5B given, is listed without a verdict.
  EXPECT_EQ(lines_with(outcome.out, "  Maze ").size() +
                lines_with(outcome.out, "       -  in 5A/5B slot ").size(),
            117u);
  // Maze 3 of the first bank, and maze 117 of the last.
  EXPECT_FALSE(
      lines_with(outcome.out, "   3  00000200  0x0000  0x0200     992  Maze not badly").empty())
      << outcome.out;
  EXPECT_EQ(lines_with(outcome.out, " 117  ").size(), 1u);
  EXPECT_FALSE(lines_with(outcome.out, "  0x7000  ").empty());
}

// Entries 0x00068000 and 0x00068400 name slots 0 and 1, as slots lie 0x400 apart. With no 5A/5B
// given they are left without a verdict and the exit code stays 0; a single garbled maze makes it
// 1.
INSTANTIATE_TEST_SUITE_P(
    Mazes, MazesOfAProgramPair,
    ::testing::Values(
        DirectoryCase{"all_clean", {}, 0, "117 mazes: 117 decode cleanly, 0 probably garbled"},
        // 0x100 lies in the erased bytes before the record: 0xFF opcodes overshoot.
        DirectoryCase{"one_garbled",
                      {{50, 0x00000100}},
                      1,
                      "117 mazes: 116 decode cleanly, 1 probably garbled"},
        DirectoryCase{"patched_by_chip_make",
                      {{1, 0x00068000}, {2, 0x00068400}},
                      0,
                      "117 mazes: 115 decode cleanly, 0 probably garbled, 2 named in 5A/5B"}),
    [](const auto& test) { return test.param.name; });

// Maze 4's entry names slot 3. Without 5A/5B, no verdict of unrelated 10A/10B bytes; with
// them, the slot's record, and every other maze as before.
TEST(Mazes, FollowsAnEntryInto5A5BWhenThePairIsGiven) {
  TempDir dir;
  auto names =
      chip_check_test::write_pair(dir, clean_program({{4, 0x00068C00}}), "10A.bin", "10B.bin");
  Bytes odd = chip_check_test::patterned_level(5);
  odd[level::kHeaderSize + 500] = 0x81;  // a repeat of 2 cells: the stream ends a byte early
  // The odd level is the fourth, so it lands in slot 3, where entry 0x00068C00 points: 0x68C00 -
  // 0x68000 = 0xC00, which is 3 * 0x400.
  auto chips = chip_check_test::maze_chips({chip_check_test::patterned_level(1),
                                            chip_check_test::patterned_level(2),
                                            chip_check_test::patterned_level(3), odd});
  std::string a5 = dir.write("5A.bin", chips.a);
  std::string b5 = dir.write("5B.bin", chips.b);

  Outcome alone = run({"mazes", names[0], names[1]});
  EXPECT_EQ(alone.code, 0) << alone.err;
  EXPECT_TRUE(has_line(alone.out, "   4  00068c00  5A/5B   0x0c00       -  in 5A/5B slot 3"))
      << alone.out;
  EXPECT_TRUE(has_line(alone.out,
                       "117 mazes: 116 decode cleanly, 0 probably garbled, 1 named in "
                       "5A/5B"));

  Outcome four = run({"mazes", names[0], names[1], a5, b5});
  EXPECT_EQ(four.code, 0) << four.err;
  // 991 cells still pass as "not badly mauled" here and count among the 117 clean ones; reading a
  // 5A/5B pair by itself asks for exactly 992.
  EXPECT_TRUE(has_line(four.out,
                       "   4  00068c00  5A/5B   0x0c00     991  Maze not badly mauled.  "
                       "(5A/5B slot 3)"))
      << four.out;
  EXPECT_TRUE(
      has_line(four.out, "117 mazes: 117 decode cleanly, 0 probably garbled, 1 read from 5A/5B"));
  // The other 116 mazes keep entry 00000200. Their lines must come out the same with 5A/5B given,
  // as those chips matter only to maze 4.
  for (const std::string& line : lines_with(alone.out, "  00000200  ")) {
    EXPECT_TRUE(has_line(four.out, line)) << line;
  }
}

TEST(Mazes, OfAMazePairTellsFilledSlotsAndWhetherTheyDecodeExactly) {
  TempDir dir;
  using chip_check_test::patterned_level;
  Bytes odd = patterned_level(5);
  odd[level::kHeaderSize + 100] = 64;  // not a tile: the stream reads a pattern opcode
  auto good = chip_check_test::maze_chips({patterned_level(1), patterned_level(2)});
  auto bad = chip_check_test::maze_chips({patterned_level(1), odd, patterned_level(3)});

  Outcome fine = run({"mazes", dir.write("5A", good.a), dir.write("5B", good.b)});
  EXPECT_EQ(fine.code, 0) << fine.err;
  EXPECT_TRUE(has_line(fine.out,
                       "   0  00068000     992  a record of 992 literal cells, "
                       "cursor 1024"))
      << fine.out;
  // Slot 15 is the last: 0x68000 + 15 * 0x400 = 0x6BC00. Only slots 0 and 1 were filled, and an
  // erased slot is told by its 0xff bytes.
  EXPECT_TRUE(has_line(fine.out, "  15  0006bc00       -  empty (all 0xff)")) << fine.out;
  EXPECT_TRUE(has_line(fine.out, "16 slots: 2 hold a record; all decode to exactly 992 cells"));

  // Slot 1 holds the odd level, so one of three records fails; that alone turns the exit code to
  // kExitFound.
  Outcome faulty = run({"mazes", dir.write("5A", bad.a), dir.write("5B", bad.b)});
  EXPECT_EQ(faulty.code, chip_check::kExitFound);
  auto slot1 = lines_with(faulty.out, "   1  00068400");
  ASSERT_EQ(slot1.size(), 1u);
  EXPECT_NE(slot1[0].find("stream byte 100 is 64, not a literal cell"), std::string::npos)
      << slot1[0];
  EXPECT_TRUE(has_line(faulty.out,
                       "16 slots: 3 hold a record; 1 of them do not decode to exactly 992 cells"));
}

struct PairRefusal {
  std::string name;
  std::size_t size_a;
  std::size_t size_b;
  bool halves_differ;
};

void PrintTo(const PairRefusal& c, std::ostream* os) {
  *os << c.name;
}

class MazesRefused : public ::testing::TestWithParam<PairRefusal> {};

TEST_P(MazesRefused, PairsOfNeitherKindWithCode3) {
  TempDir dir;
  const PairRefusal& c = GetParam();
  Bytes a(c.size_a, 0xFF);
  Bytes b(c.size_b, 0xFF);
  // The other bytes are 0xFF, so one 0 at the start of B makes its lower half differ from its
  // upper one when it has 32768 bytes.
  if (c.halves_differ)
    b[0] = 0;
  Outcome outcome = run({"mazes", dir.write("A", a), dir.write("B", b)});
  EXPECT_EQ(outcome.code, chip_check::kExitBadInput);
  EXPECT_EQ(outcome.out, "");
  // The message must name the file at fault: A if its size is neither 16384 nor 32768, otherwise
  // B. a_short, with 16383 bytes, blames A; sizes_differ has an acceptable A and blames B.
  EXPECT_NE(outcome.err.find(dir.file(c.size_a == 16384 || c.size_a == 32768 ? "B" : "A")),
            std::string::npos)
      << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Mazes, MazesRefused,
                         ::testing::Values(PairRefusal{"sizes_differ", 16384, 32768, false},
                                           PairRefusal{"a_short", 16383, 16384, false},
                                           PairRefusal{"b_long", 16384, 16385, false},
                                           PairRefusal{"halves_differ", 32768, 32768, true}),
                         [](const auto& test) { return test.param.name; });

// ---- bps

class BpsCommand : public ::testing::Test {
 protected:
  // modified_ starts as a copy of original_, which works because original_ is declared before it
  // and members are initialised in that order. The loop then sets 28 bytes, 12 to 39, to one
  // value.
  BpsCommand() : original_(test_support::pattern(32768, 3, 101)), modified_(original_) {
    for (std::size_t at = 12; at < 40; ++at)
      modified_[at] = 0x42;
    original_name_ = dir_.write("6A.bin", original_);
    modified_name_ = dir_.write("6A-new.bin", modified_);
    patch_name_ = dir_.file("hero.bps");
  }

  TempDir dir_;
  Bytes original_;
  Bytes modified_;
  std::string original_name_;
  std::string modified_name_;
  std::string patch_name_;
};

TEST_F(BpsCommand, CreateThenApplyGivesTheModifiedFile) {
  Outcome created = run({"bps", "create", original_name_, modified_name_, patch_name_});
  ASSERT_EQ(created.code, 0) << created.err;
  Bytes patch = test_support::read_file(patch_name_);
  EXPECT_EQ(created.out.rfind(patch_name_ + ": " + std::to_string(patch.size()) + " bytes", 0), 0u)
      << created.out;
  // A BPS patch spends 16 bytes on its signature and three checksums; the rest describes 28
  // changed bytes in a 32768-byte image, so copying unchanged data into it would soon go past 100.
  EXPECT_LT(patch.size(), 100u);

  Outcome applied = run({"bps", "apply", original_name_, patch_name_, dir_.file("out.bin")});
  ASSERT_EQ(applied.code, 0) << applied.err;
  EXPECT_TRUE(test_support::read_file(dir_.file("out.bin")) == modified_);
}

TEST_F(BpsCommand, ApplyRefusesAWrongOriginalAndWritesNothing) {
  ASSERT_EQ(run({"bps", "create", original_name_, modified_name_, patch_name_}).code, 0);
  Bytes other = original_;
  // Byte 30000 lies outside what the patch changes, so only the CRC32 of the whole original can
  // show that it is the wrong file.
  other[30000] ^= 0xFF;
  std::string other_name = dir_.write("other.bin", other);
  std::string output = dir_.write("out.bin", {'o', 'l', 'd'});  // an older result stays
  // Listed after the old out.bin is written, so a temporary file left by the refused run would
  // show as a new entry.
  auto before = dir_.entries();

  Outcome outcome = run({"bps", "apply", other_name, patch_name_, output});
  EXPECT_EQ(outcome.code, chip_check::kExitPatchRefused);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "CHIP_CHECK: " + other_name + ": the original's CRC32 is " +
                             rom::crc32_hex(rom::crc32(other)) +
                             "; the patch is for one whose CRC32 is " +
                             rom::crc32_hex(rom::crc32(original_)) + "; nothing written\n");
  EXPECT_EQ(dir_.entries(), before);
  EXPECT_EQ(test_support::read_file(output), (Bytes{'o', 'l', 'd'}));
}

TEST_F(BpsCommand, ApplyRefusesADamagedOrTruncatedPatchAndWritesNothing) {
  ASSERT_EQ(run({"bps", "create", original_name_, modified_name_, patch_name_}).code, 0);
  Bytes patch = test_support::read_file(patch_name_);
  // One copy has a single bit flipped in its middle; the other lacks its last 5 bytes, which takes
  // off the whole closing checksum and one byte more.
  Bytes damaged = patch;
  damaged[patch.size() / 2] ^= 0x04;
  Bytes truncated(patch.begin(), patch.end() - 5);
  for (const Bytes& bad : {damaged, truncated}) {
    std::string bad_name = dir_.write("bad.bps", bad);
    auto before = dir_.entries();
    Outcome outcome = run({"bps", "apply", original_name_, bad_name, dir_.file("out.bin")});
    EXPECT_EQ(outcome.code, chip_check::kExitPatchRefused);
    EXPECT_EQ(outcome.err.rfind("CHIP_CHECK: " + bad_name + ": ", 0), 0u) << outcome.err;
    EXPECT_EQ(dir_.entries(), before);
  }
}

TEST_F(BpsCommand, AnOutputThatNamesAnInputIsAUsageError) {
  ASSERT_EQ(run({"bps", "create", original_name_, modified_name_, patch_name_}).code, 0);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"bps", "apply", original_name_, patch_name_, original_name_},
           {"bps", "apply", original_name_, patch_name_, patch_name_},
           {"bps", "create", original_name_, modified_name_, modified_name_}}) {
    // args[4] is the output in each of the three lists and also one of the inputs there, so its
    // bytes before the run are what must remain.
    Bytes kept = test_support::read_file(args[4]);
    Outcome outcome = run(args);
    EXPECT_EQ(outcome.code, chip_check::kExitUsage) << args[4];
    EXPECT_TRUE(test_support::read_file(args[4]) == kept);
  }
}

}  // namespace
