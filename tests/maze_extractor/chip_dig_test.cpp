#include "maze_extractor/chip_dig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rom_common/maze_directory.h"
#include "rom_common/rom_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

const std::string kBanner =
    "CHIP_DIG (version 1.02)\n"
    "This program extracts compressed mazes from the Dunmarrow ROMS.\n"
    "I don't completely understand the compression algorithm so this\n"
    "utility doesn't do a good job.  Most extracted mazes will only\n"
    "resemble the original you remember from the game.\n\n" +
    std::string(rom::kBugReportLine) +
    "To use this program, you must have an image of ROM 10A and 10B.\n";
const std::string kPromptA = "\nEnter the file name of ROM 10A:  ";
const std::string kPromptB = "Enter the file name of ROM 10B:  ";
const std::string kPromptLevel = "Enter a .lvl filename for the decompressed level:  ";
const std::string kPromptMaze = "Which maze would you like extracted?  (1-117):  ";
const std::string kDialogue = kBanner + kPromptA + kPromptB + kPromptLevel;
const std::string kClean = "Maze not badly mauled.\n";
const std::string kGarbled = "Maze probably garbled.\n";
const std::string kEndOfInput = "\nNo answer: standard input has ended.  Exiting...\n";

// 31 floor rows of 32: fills rows 1 to 31 exactly.
const Bytes kFloorStream(31, 0xDF);

struct Record {
  int maze;
  std::uint32_t entry;  // the whole directory entry
  std::size_t at;       // the pair offset that the entry and the maze's bank give
  Bytes header;         // 11 bytes
  Bytes stream;
};

Bytes header_of(std::uint8_t first) {
  return {first, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x05, 0x47, 0x89, 0xCB};
}

// A 10A/10B pair holding the records; every other byte is 0xFF, as in an erased chip.
rom::RomPair make_pair(const std::vector<Record>& records) {
  rom::RomPair pair(rom::kProgramChipSize);
  for (const Record& r : records) {
    pair.set_long_word(4 * static_cast<std::size_t>(r.maze) + 8, r.entry);
    std::size_t at = r.at;
    for (std::uint8_t b : r.header) {
      pair.set_byte(at++, b);
    }
    for (std::uint8_t b : r.stream) {
      pair.set_byte(at++, b);
    }
  }
  return pair;
}

// Records for the given mazes, each with its number as header byte 0 and an all-floor stream,
// spaced so that no two overlap within a bank and none overlaps the directory.
std::vector<Record> numbered_records(const std::vector<int>& mazes) {
  std::vector<Record> records;
  for (int maze : mazes) {
    auto in_bank = 0x200 + static_cast<std::uint32_t>(maze - rom::bank_of(maze)->first_maze) * 0xD0;
    records.push_back({maze, in_bank, rom::bank_of(maze)->base + in_bank,
                       header_of(static_cast<std::uint8_t>(maze)), kFloorStream});
  }
  return records;
}

struct RomFiles {
  std::string a, b;
};

RomFiles write_chips(const TempDir& dir, const rom::RomPair& pair) {
  Bytes a, b;
  rom::split_rom_pair(pair, a, b);
  return {dir.write("10A.bin", a), dir.write("10B.bin", b)};
}

Bytes level_file(const Bytes& header, const Bytes& cells) {
  Bytes file = header;
  file.insert(file.end(), cells.begin(), cells.end());
  return file;
}

struct Outcome {
  int code;
  std::string out;
};

Outcome run_chip_dig(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  int code = maze_extractor::chip_dig(in, out);
  return {code, out.str()};
}

std::string answers(const RomFiles& roms, const std::string& level, const std::string& maze) {
  return roms.a + "\n" + roms.b + "\n" + level + "\n" + maze;
}

TEST(ChipDig, ExtractsMaze1AsALevelFile) {
  TempDir dir;
  Bytes literals(level::kCellCount);
  for (std::size_t i = 0; i < literals.size(); ++i) {
    literals[i] = static_cast<std::uint8_t>((i * 5 + 3) % 64);
  }
  Record maze1{1, 0x00000200, 0x200, header_of(0xE1), literals};
  RomFiles roms = write_chips(dir, make_pair({maze1}));
  std::string level = dir.file("out.lvl");

  Outcome r = run_chip_dig(answers(roms, level, "1\n"));
  EXPECT_EQ(r.code, rom::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kClean);

  Bytes file = test_support::read_file(level);
  ASSERT_EQ(file.size(), level::kFileSize);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 11), maze1.header);
  EXPECT_EQ(file[11], literals.front());   // cell 32
  EXPECT_EQ(file[1002], literals.back());  // cell 1023
  EXPECT_EQ(file, level_file(maze1.header, literals));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin", "out.lvl"}));
}

TEST(ChipDig, TakesTheRecordTheDirectoryAndBankName) {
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
    Outcome r = run_chip_dig(answers(roms, level, std::to_string(c.record.maze) + "\n"));
    EXPECT_EQ(r.code, rom::kExitSuccess);
    EXPECT_EQ(r.out, kDialogue + kPromptMaze + kClean);
    EXPECT_EQ(test_support::read_file(level), level_file(c.record.header, Bytes(992, 0)));
  }
}

TEST(ChipDig, GarbledMazeIsWrittenAllTheSame) {
  TempDir dir;
  Bytes stream(1020 - 32, 0x07);
  stream.push_back(0x84);  // repeat 5 from cell 1020: one past the end
  Record maze5{5, 0x00000400, 0x400, header_of(5), stream};
  RomFiles roms = write_chips(dir, make_pair({maze5}));
  std::string level = dir.file("g.lvl");

  Outcome r = run_chip_dig(answers(roms, level, "5\n"));
  EXPECT_EQ(r.code, rom::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kGarbled);
  EXPECT_EQ(test_support::read_file(level), level_file(maze5.header, Bytes(992, 0x07)));
}

TEST(ChipDig, RecordAtTheEndOfTheImageReadsFFBeyondIt) {
  TempDir dir;
  rom::RomPair pair = make_pair({});
  pair.set_long_word(rom::directory_entry_offset(117), 0x00000FFF);  // record at 0x7FFF
  pair.set_byte(0x7FFF, 0x42);
  RomFiles roms = write_chips(dir, pair);
  std::string level = dir.file("end.lvl");

  Outcome r = run_chip_dig(answers(roms, level, "117\n"));
  EXPECT_EQ(r.code, rom::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kGarbled);
  // Every stream byte is 0xFF: 32 floor cells, then a wall.
  Bytes cells(992);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = i % 33 == 32 ? 2 : 0;
  }
  Bytes header(11, 0xFF);
  header[0] = 0x42;
  EXPECT_EQ(test_support::read_file(level), level_file(header, cells));
}

TEST(ChipDig, MazePromptComesAgainUntil1To117) {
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
    Outcome r = run_chip_dig(answers(roms, level, c.answer));
    EXPECT_EQ(r.code, rom::kExitSuccess);
    std::string prompts;
    for (int i = 0; i < c.prompts; ++i) {
      prompts += kPromptMaze;
    }
    EXPECT_EQ(r.out, kDialogue + prompts + kClean);
    EXPECT_EQ(test_support::read_file(level).at(0), c.maze);
  }
}

TEST(ChipDig, EndOfInputAtTheMazePromptStopsWithCode4) {
  const std::pair<std::string, int> cases[] = {{"", 1}, {"0\n", 2}, {"word", 2}, {"-", 2}};
  for (const auto& [answer, prompts] : cases) {
    SCOPED_TRACE(answer);
    TempDir dir;
    RomFiles roms = write_chips(dir, make_pair(numbered_records({1})));
    Outcome r = run_chip_dig(answers(roms, dir.file("e.lvl"), answer));
    EXPECT_EQ(r.code, rom::kExitEndOfInput);
    std::string shown;
    for (int i = 0; i < prompts; ++i) {
      shown += kPromptMaze;
    }
    EXPECT_EQ(r.out, kDialogue + shown + kEndOfInput);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
  }
}

TEST(ChipDig, ReplacesAnExistingLevelFile) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair(numbered_records({9})));
  std::string level = dir.write("old.lvl", Bytes(5000, 0x33));
  Outcome r = run_chip_dig(answers(roms, level, "9\n"));
  EXPECT_EQ(r.code, rom::kExitSuccess);
  EXPECT_EQ(test_support::read_file(level), level_file(header_of(9), Bytes(992, 0)));
}

TEST(ChipDig, MissingImagesEndBeforeTheNextPrompt) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair({}));
  std::string missing = dir.file("nowhere.bin");

  Outcome no_a = run_chip_dig(missing + "\n" + roms.b + "\nx.lvl\n1\n");
  EXPECT_EQ(no_a.code, rom::kExitPairNotFound);
  EXPECT_EQ(no_a.out, kBanner + kPromptA + "Cannot locate " + missing + "\n");

  Outcome no_b = run_chip_dig(roms.a + "\n" + missing + "\nx.lvl\n1\n");
  EXPECT_EQ(no_b.code, rom::kExitPairNotFound);
  EXPECT_EQ(no_b.out, kBanner + kPromptA + kPromptB + "Cannot locate " + missing + "\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
}

TEST(ChipDig, DamagedPairStopsWithCode2) {
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {16383, 16383}, {32768, 32768}, {16384, 16383}, {0, 16384}};
  for (const auto& [size_a, size_b] : sizes) {
    SCOPED_TRACE(std::to_string(size_a) + " " + std::to_string(size_b));
    TempDir dir;
    std::string a = dir.write("10A.bin", Bytes(size_a, 0));
    std::string b = dir.write("10B.bin", Bytes(size_b, 0));
    Outcome r = run_chip_dig(answers({a, b}, dir.file("x.lvl"), "1\n"));
    EXPECT_EQ(r.code, rom::kExitPairDamaged);
    EXPECT_EQ(r.out, kBanner + kPromptA + kPromptB + "The ROM files are damaged.  Exiting...\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
  }
}

// An input that is located with the chip size but cannot be read: a folder grown to that size
// (folders grow by whole blocks on most file systems), else a file without read permission.
std::optional<std::string> unreadable_chip(const TempDir& dir) {
  std::filesystem::path folder = dir.path() / "10A.dir";
  std::filesystem::create_directory(folder);
  for (int i = 0; i < 2000 && rom::locate_file(folder.string()).size < rom::kProgramChipSize; ++i) {
    std::ofstream((folder / (std::string(200, 'n') + std::to_string(i))).string());
  }
  if (rom::locate_file(folder.string()).size == rom::kProgramChipSize) {
    return folder.string();
  }
  std::filesystem::remove_all(folder);
  std::string file = dir.write("10A.dir", Bytes(rom::kProgramChipSize, 0));
  std::filesystem::permissions(file, std::filesystem::perms::none);
  if (::access(file.c_str(), R_OK) != 0) {
    return file;
  }
  return std::nullopt;
}

TEST(ChipDig, UnreadableImageStopsWithCode5AfterTheLevelPrompt) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair({}));
  std::optional<std::string> unreadable = unreadable_chip(dir);
  if (!unreadable) {
    GTEST_SKIP() << "no unreadable input can be made here";
  }
  Outcome r = run_chip_dig(answers({*unreadable, roms.b}, dir.file("x.lvl"), "1\n"));
  EXPECT_EQ(r.code, rom::kExitCannotRead);
  EXPECT_EQ(r.out.rfind(kDialogue + "Cannot read " + *unreadable + ": ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find(kPromptMaze), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.lvl")));
}

TEST(ChipDig, LevelFileNamingAnImageStopsWithCode7) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair(numbered_records({1})));
  Bytes chip_a = test_support::read_file(roms.a);
  Outcome r = run_chip_dig(answers(roms, roms.a, "1\n"));
  EXPECT_EQ(r.code, rom::kExitSameFile);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kClean + "Cannot write " + roms.a +
                       ": it names the input file " + roms.a + ".  Exiting...\n");
  EXPECT_EQ(test_support::read_file(roms.a), chip_a);
}

TEST(ChipDig, LevelFileThatCannotBeWrittenStopsWithCode6) {
  TempDir dir;
  RomFiles roms = write_chips(dir, make_pair(numbered_records({1})));
  std::string level = dir.file("no/such/folder/x.lvl");
  Outcome r = run_chip_dig(answers(roms, level, "1\n"));
  EXPECT_EQ(r.code, rom::kExitCannotWrite);
  EXPECT_EQ(r.out.rfind(kDialogue + kPromptMaze + kClean + "Cannot write " + level + ": ", 0), 0u)
      << r.out;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin"}));
}

TEST(ExtractMaze, NumberWithoutABankIsAnInternalError) {
  rom::RomPair pair = make_pair(numbered_records({1, 117}));
  for (int maze : {0, 118, -1}) {
    SCOPED_TRACE(maze);
    std::istringstream in;
    std::ostringstream out;
    int code = rom::run_dialogue(in, out, [&](rom::Console& console) {
      maze_extractor::extract_maze(console, pair, maze);
      ADD_FAILURE() << "went on without a bank";
    });
    EXPECT_EQ(code, rom::kExitNoBank);
    EXPECT_EQ(out.str(), "Internal Error.  Exiting...");
  }
}

// The built program, fed on standard input in a folder of its own.
class ChipDigProgram : public ::testing::Test {
 protected:
  test_support::ProgramRun run(const std::string& input, std::vector<std::string> args = {}) {
    return test_support::run_program(test_support::built_program("CHIP_DIG"), input, dir.path(),
                                     args);
  }
  TempDir dir;
};

TEST_F(ChipDigProgram, ExtractsAMazeAndIgnoresArguments) {
  write_chips(dir, make_pair(numbered_records({1, 40})));
  auto r = run("10A.bin\r\n10B.bin\r\nmaze.lvl\r\n0 40\r\n", {"--help", "10A.bin"});
  EXPECT_EQ(r.exit_code, rom::kExitSuccess);
  EXPECT_EQ(r.out, kDialogue + kPromptMaze + kPromptMaze + kClean);
  EXPECT_EQ(test_support::read_file(dir.file("maze.lvl")),
            level_file(header_of(40), Bytes(992, 0)));
}

TEST_F(ChipDigProgram, ExitCodes) {
  write_chips(dir, make_pair(numbered_records({1})));
  dir.write("short.bin", Bytes(100, 0));
  struct Case {
    std::string input;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {"gone.bin\n", 1, kBanner + kPromptA + "Cannot locate gone.bin\n"},
      {"10A.bin\ngone.bin\n", 1, kBanner + kPromptA + kPromptB + "Cannot locate gone.bin\n"},
      {"short.bin\nshort.bin\n", 2,
       kBanner + kPromptA + kPromptB + "The ROM files are damaged.  Exiting...\n"},
      {"10A.bin\n10B.bin\nx.lvl\nno\n", 4, kDialogue + kPromptMaze + kPromptMaze + kEndOfInput},
      {"10A.bin\n10B.bin\n./10B.bin\n1\n", 7,
       kDialogue + kPromptMaze + kClean +
           "Cannot write ./10B.bin: it names the input file 10B.bin.  Exiting...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = run(c.input);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"10A.bin", "10B.bin", "short.bin"}));
  }
}

}  // namespace
