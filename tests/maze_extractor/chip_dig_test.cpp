/*
 * Checks the extractor by feeding it answers and comparing its exit code, its text and the level
 * file it writes. A test builds a 10A/10B pair from chosen records, writes the two chips to a
 * fresh folder, and gives their names, a level name and a maze number. The expected text is put
 * together in dialogue order, which also pins down when a failure is noticed. Two tests stand
 * apart: one calls the extraction directly with numbers that the prompt would refuse, the other
 * uses just the built program.
 */
#include "maze_extractor/chip_dig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "tests/maze_extractor/chip_dig_fixture.h"
#include "tests/support/console_texts.h"
#include "tests/support/run_both_ways.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace chip_dig_test;
using namespace test_support::chip_dig_text;
using test_support::kDamaged;
using test_support::kEndOfInput;
using test_support::not_found;

const std::string kBanner = banner();
// The text up to and including the level file prompt. Runs that stop at an image are compared with
// the banner and the single prompts instead.
const std::string kDialogue = dialogue();

// Every case runs twice: in process and as the built program.
using ChipDig = ChipDigRun;
INSTANTIATE_TEST_SUITE_P(BothWays, ChipDig, test_support::both_ways(), test_support::way_name);

TEST_P(ChipDig, ExtractsMaze1AsALevelFile) {
  TempDir dir;
  Bytes literals(level::kCellCount);
  for (std::size_t i = 0; i < literals.size(); ++i) {
    // Values below 64 stand for themselves in a stream, one byte to a cell. The step of 5 makes
    // any 64 neighbours differ, so a shift by one cell would show.
    literals[i] = static_cast<std::uint8_t>((i * 5 + 3) % 64);
  }
  Record maze1{1, 0x00000200, 0x200, header_of(0xE1), literals};
  RomFiles roms = write_chips(dir, make_pair({maze1}));
  std::string level = dir.file("out.lvl");

  Outcome r = run(answers(roms, level, "1\n"), dir);
  EXPECT_EQ(r.code, console::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kClean);

  Bytes file = test_support::read_file(level);
  ASSERT_EQ(file.size(), level::kFileSize);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 11), maze1.header);
  // The file leaves out the first row of the grid, so its byte 11, right after the header, is cell
  // 32 and its last byte, 1002, is cell 1023.
  EXPECT_EQ(file[11], literals.front());   // cell 32
  EXPECT_EQ(file[1002], literals.back());  // cell 1023
  EXPECT_EQ(file, level_file(maze1.header, literals));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin", "out.lvl"}));
}

// The record lies at the low 12 bits of the entry plus the base of the maze's bank. For maze 20,
// 0x00041ABC keeps 0xABC, and the bank at 0x1000 gives 0x1ABC. The same entry 0x300 leads to
// 0x0300 for maze 17 but to 0x1300 for maze 18. The 42-byte record of maze 106 starts at 0x6FF0
// and runs past 0x7000, so reading must go straight on and not wrap at the end of the bank.
TEST_P(ChipDig, TakesTheRecordTheDirectoryAndBankName) {
  struct Case {
    const char* name;
    Record record;
  };
  const Case cases[] = {
      {"maze 17, last of bank 0x0000", {17, 0x00000300, 0x0300, header_of(17), kFloorStream}},
      {"maze 18, first of bank 0x1000", {18, 0x00000300, 0x1300, header_of(18), kFloorStream}},
      {"maze 20 at 0x1ABC", {20, 0x00041ABC, 0x1ABC, header_of(20), kFloorStream}},
      {"maze 2, upper entry bits ignored", {2, 0x0004F400, 0x0400, header_of(2), kFloorStream}},
      {"maze 2, a builder's entry", {2, 0x00068400, 0x0400, header_of(2), kFloorStream}},
      {"maze 106", {106, 0x00000FF0, 0x6FF0, header_of(106), kFloorStream}},
      {"maze 117", {117, 0x00000000, 0x7000, header_of(117), kFloorStream}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<Record> records{c.record};
    RomFiles roms = write_chips(dir, make_pair(records));
    std::string level = dir.file("m.lvl");
    Outcome r = run(answers(roms, level, std::to_string(c.record.maze) + "\n"), dir);
    EXPECT_EQ(r.code, console::kExitSuccess);
    EXPECT_EQ(r.out, kDialogue + kPromptMaze + kClean);
    EXPECT_EQ(test_support::read_file(level), level_file(c.record.header, Bytes(992, 0)));
  }
}

// An overrun is a warning, not a failure: the exit code is still success, and the level holds the
// 992 cells that fit. The surplus fifth cell is dropped.
TEST_P(ChipDig, GarbledMazeIsWrittenAllTheSame) {
  TempDir dir;
  // The stream starts at cell 32, so 1020 - 32 = 988 literals fill the cells up to 1019.
  Bytes stream(1020 - 32, 0x07);
  stream.push_back(0x84);  // repeat 5 from cell 1020: one past the end
  Record maze5{5, 0x00000400, 0x400, header_of(5), stream};
  RomFiles roms = write_chips(dir, make_pair({maze5}));
  std::string level = dir.file("g.lvl");

  Outcome r = run(answers(roms, level, "5\n"), dir);
  EXPECT_EQ(r.code, console::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kGarbled);
  EXPECT_EQ(test_support::read_file(level), level_file(maze5.header, Bytes(992, 0x07)));
}

// The image ends at 0x7FFF, so header byte 0 is its last byte, 0x42, and the ten others and the
// whole stream are read as 0xFF.
TEST_P(ChipDig, RecordAtTheEndOfTheImageReadsFFBeyondIt) {
  TempDir dir;
  rom::RomPair pair = make_pair({});
  pair.set_long_word(rom::directory_entry_offset(117), 0x00000FFF);  // record at 0x7FFF
  pair.set_byte(0x7FFF, 0x42);
  RomFiles roms = write_chips(dir, pair);
  std::string level = dir.file("end.lvl");

  Outcome r = run(answers(roms, level, "117\n"), dir);
  EXPECT_EQ(r.code, console::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kGarbled);
  // Every stream byte is 0xFF: 32 floor cells, then a wall.
  Bytes cells(992);
  // A stream byte gives 33 cells here. Thirty of them fill 990, and the next overruns the two that
  // remain, which is why the run reports the maze as garbled.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = i % 33 == 32 ? 2 : 0;
  }
  Bytes header(11, 0xFF);
  header[0] = 0x42;
  EXPECT_EQ(test_support::read_file(level), level_file(header, cells));
}

// After a number that is out of range, the rest of its line is still read: "0 5" takes 5 at the
// second prompt. Text that is no number costs its whole line, so "- 5" loses the 5. Blank lines
// are skipped without a new prompt. The last case is refused at 0, x, -4 and 118 and takes 18 at
// the fifth prompt, with no line end after it.
TEST_P(ChipDig, MazePromptComesAgainUntil1To117) {
  struct Case {
    std::string answer;
    int prompts;
    int maze;  // whose record is taken
  };
  const Case cases[] = {
      {"1\n", 1, 1},
      {"117\n", 1, 117},
      {"0\n3\n", 2, 3},
      {"118\n3\n", 2, 3},
      {"-1\n3\n", 2, 3},
      {"0 5\n", 2, 5},
      {"word\n5\n", 2, 5},
      {"five 7\n5\n", 2, 5},  // the rest of a line without a number is dropped
      {"- 5\n3\n", 2, 3},
      {"99999999999999999999999\n3\n", 2, 3},
      {"-2147483648\n3\n", 2, 3},
      {"4294967299\n3\n", 2, 3},  // 3 modulo 2^32, still out of range
      {"\n\n  \t 7\n", 1, 7},
      {"+17\n", 1, 17},
      {"012x\n", 1, 12},
      {"5\r\n", 1, 5},
      {"0\n\nx\n-4 118 18", 5, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TempDir dir;
    RomFiles roms = write_chips(dir, make_pair(numbered_records({1, 3, 5, 7, 12, 17, 18, 117})));
    std::string level = dir.file("p.lvl");
    Outcome r = run(answers(roms, level, c.answer), dir);
    EXPECT_EQ(r.code, console::kExitSuccess);
    std::string prompts;
    for (int i = 0; i < c.prompts; ++i) {
      prompts += kPromptMaze;
    }
    EXPECT_EQ(r.out, kDialogue + prompts + kClean);
    // numbered_records puts the maze number in header byte 0, so the first byte of the file tells
    // whose record was taken.
    EXPECT_EQ(test_support::read_file(level).at(0), c.maze);
  }
}

// A refused answer brings one more prompt before the end of input is noticed, even where the
// answer has no line end, as with "word". Empty input shows just the first prompt.
TEST_P(ChipDig, EndOfInputAtTheMazePromptStopsWithCode4) {
  const std::pair<std::string, int> cases[] = {{"", 1}, {"0\n", 2}, {"word", 2}, {"-", 2}};
  for (const auto& [answer, prompts] : cases) {
    SCOPED_TRACE(answer);
    TempDir dir;
    RomFiles roms = write_chips(dir, make_pair(numbered_records({1})));
    Outcome r = run(answers(roms, dir.file("e.lvl"), answer), dir);
    EXPECT_EQ(r.code, console::kExitEndOfInput);
    std::string shown;
    for (int i = 0; i < prompts; ++i) {
      shown += kPromptMaze;
    }
    EXPECT_EQ(r.out, kDialogue + shown + kEndOfInput);
    // The level file was named before the maze prompt but must not have been created yet.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
  }
}

// The old file is longer than a level, so a write that did not cut it would leave a tail after
// byte 1003.
TEST_P(ChipDig, ReplacesAnExistingLevelFile) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair(numbered_records({9})));
  std::string level = dir.write("old.lvl", Bytes(5000, 0x33));
  Outcome r = run(answers(roms, level, "9\n"), dir);
  EXPECT_EQ(r.code, console::kExitSuccess);
  EXPECT_EQ(test_support::read_file(level), level_file(header_of(9), Bytes(992, 0)));
}

// An image is looked for as soon as it is named: a missing 10A ends the run before 10B is asked
// for, a missing 10B before the level file. The answers that follow go unread.
TEST_P(ChipDig, MissingImagesEndBeforeTheNextPrompt) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair({}));
  std::string missing = dir.file("nowhere.bin");

  Outcome no_a = run(missing + "\n" + roms.b + "\nx.lvl\n1\n", dir);
  EXPECT_EQ(no_a.code, console::kExitPairNotFound);
  EXPECT_EQ(no_a.out, kBanner + kPromptA + not_found(missing));

  Outcome no_b = run(roms.a + "\n" + missing + "\nx.lvl\n1\n", dir);
  EXPECT_EQ(no_b.code, console::kExitPairNotFound);
  EXPECT_EQ(no_b.out, kBanner + kPromptA + kPromptB + not_found(missing));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
}

// Sizes are judged once both names are in, so a bad 10A still lets the 10B prompt appear. Two
// chips of equal size are not enough: 32768 twice is refused, as is a pair with just one chip a
// byte short.
TEST_P(ChipDig, DamagedPairStopsWithCode2) {
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {16383, 16383}, {32768, 32768}, {16384, 16383}, {0, 16384}, {100, 100}};
  for (const auto& [size_a, size_b] : sizes) {
    SCOPED_TRACE(std::to_string(size_a) + " " + std::to_string(size_b));
    TempDir dir;
    std::string a = dir.write("10A.bin", Bytes(size_a, 0));
    std::string b = dir.write("10B.bin", Bytes(size_b, 0));
    Outcome r = run(answers({a, b}, dir.file("x.lvl"), "1\n"), dir);
    EXPECT_EQ(r.code, console::kExitPairDamaged);
    EXPECT_EQ(r.out, kBanner + kPromptA + kPromptB + kDamaged);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
  }
}

// An input that is located with the chip size but cannot be read: a folder grown to that size
// (folders grow by whole blocks on most file systems), else a file without read permission.
std::optional<std::string> unreadable_chip(const TempDir& dir) {
  std::filesystem::path folder = dir.path() / "10A.dir";
  std::filesystem::create_directory(folder);
  // Long names make the folder grow after fewer files. The limit of 2000 ends the loop where the
  // reported size does not grow with the content.
  for (int i = 0; i < 2000 && files::locate_file(folder.string()).size < rom::kProgramChipSize;
       ++i) {
    std::ofstream((folder / (std::string(200, 'n') + std::to_string(i))).string());
  }
  // The size must match exactly, because any other would be refused as a damaged pair before
  // reading is tried.
  if (files::locate_file(folder.string()).size == rom::kProgramChipSize) {
    return folder.string();
  }
  // The folder has to go first, since the substitute file takes the same name.
  std::filesystem::remove_all(folder);
  std::string file = dir.write("10A.dir", Bytes(rom::kProgramChipSize, 0));
  std::filesystem::permissions(file, std::filesystem::perms::none);
  // Removing the permissions is not enough for a privileged user such as root, who can read the
  // file all the same. In that case there is no unreadable input to offer and the test is skipped.
  if (::access(file.c_str(), R_OK) != 0) {
    return file;
  }
  return std::nullopt;
}

TEST_P(ChipDig, UnreadableImageStopsWithCode5AfterTheLevelPrompt) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair({}));
  std::optional<std::string> unreadable = unreadable_chip(dir);
  if (!unreadable) {
    GTEST_SKIP() << "no unreadable input can be made here";
  }
  // The image passes the checks on existence and size, so the failure comes when its content is
  // read, after the level name and before the maze prompt.
  Outcome r = run(answers({*unreadable, roms.b}, dir.file("x.lvl"), "1\n"), dir);
  EXPECT_EQ(r.code, console::kExitCannotRead);
  // rfind with position 0 tests for a prefix. The reason after the colon is left open, as it
  // differs between a folder and a file without permission.
  EXPECT_EQ(r.out.rfind(kDialogue + "Cannot read " + *unreadable + ": ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find(kPromptMaze), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.lvl")));
}

TEST_P(ChipDig, LevelFileNamingAnImageStopsWithCode7) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair(numbered_records({1})));
  // Copies taken before the runs, to prove that neither chip was overwritten.
  const Bytes chip_a = test_support::read_file(roms.a);
  const Bytes chip_b = test_support::read_file(roms.b);
  struct Case {
    std::string level;  // the level file's name as answered
    std::string image;  // the image it names, as the message gives it
  };
  const Case cases[] = {
      {roms.a, roms.a}, {dir.path().string() + "/./10B.bin", roms.b},  // spelled another way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Outcome r = run(answers(roms, c.level, "1\n"), dir);
    EXPECT_EQ(r.code, console::kExitSameFile);
    // The clash is reported after the maze has been extracted, so the result line comes before the
    // message.
    EXPECT_EQ(r.out,
              kDialogue + kPromptMaze + kClean + test_support::names_input(c.level, c.image));
    EXPECT_EQ(test_support::read_file(roms.a), chip_a);
    EXPECT_EQ(test_support::read_file(roms.b), chip_b);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
  }
}

// The extraction is complete by then, so its result line is still shown. The missing folders are
// not created, and the reason given is ENOENT.
TEST_P(ChipDig, LevelFileThatCannotBeWrittenStopsWithCode6) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair(numbered_records({1})));
  std::string level = dir.file("no/such/folder/x.lvl");
  Outcome r = run(answers(roms, level, "1\n"), dir);
  EXPECT_EQ(r.code, console::kExitCannotWrite);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kClean + test_support::cannot_write(level, ENOENT));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
}

// The prompt lets through 1 to 117 alone, so these numbers can reach extract_maze only by a direct
// call. It must not return: run_dialogue ends with the code for a missing bank, and the line after
// the call must not be reached.
TEST(ExtractMaze, NumberWithoutABankIsAnInternalError) {
  rom::RomPair pair = make_pair(numbered_records({1, 117}));
  for (int maze : {0, 118, -1}) {
    SCOPED_TRACE(maze);
    std::istringstream in;
    std::ostringstream out;
    int code = console::run_dialogue(in, out, [&](console::Console& console) {
      maze_extractor::extract_maze(console, pair, maze);
      ADD_FAILURE() << "went on without a bank";
    });
    EXPECT_EQ(code, console::kExitNoBank);
    EXPECT_EQ(out.str(), kInternalError);
  }
}

// The built program as a user runs it: names relative to its working folder, lines ended by
// CR LF, and arguments, which it ignores.
TEST(ChipDigAsBuilt, ExtractsAMazeAndIgnoresArguments) {
  TempDir dir;
  write_chips(dir, make_pair(numbered_records({1, 40})));
  auto r = test_support::run_program(test_support::built_program("CHIP_DIG"),
                                     "10A.bin\r\n10B.bin\r\nmaze.lvl\r\n0 40\r\n", dir.path(),
                                     {"--help", "10A.bin"});
  EXPECT_EQ(r.exit_code, console::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kPromptMaze + kClean);
  EXPECT_EQ(test_support::read_file(dir.file("maze.lvl")),
            level_file(header_of(40), Bytes(992, 0)));
}

}  // namespace
