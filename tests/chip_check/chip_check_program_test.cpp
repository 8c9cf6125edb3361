// The built CHIP_CHECK as a script would run it, on a ROM set made by the built CHIP_MAKE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::ProgramRun;

class ChipCheckProgram : public ::testing::Test {
 protected:
  ProgramRun check(const std::vector<std::string>& args) {
    return test_support::run_program(test_support::built_program("CHIP_CHECK"), "", dir_.path(),
                                     args);
  }

  // A ROM set from CHIP_MAKE: two levels into new 5A/5B, and a patched 10A/10B.
  void make_rom_set() {
    dir_.write("10A.bin", test_support::pattern(16384, 11, 5));
    dir_.write("10B.bin", test_support::pattern(16384, 200, 3));
    for (unsigned k = 0; k < 2; ++k) {
      Bytes level = test_support::pattern(11, k, 3);
      for (std::size_t i = 0; i < 992; ++i)
        level.push_back(static_cast<std::uint8_t>((i + k) % 64));
      dir_.write("level" + std::to_string(k) + ".lvl", level);
    }
    auto made = test_support::run_program(
        test_support::built_program("CHIP_MAKE"),
        "2\n10A.bin\n10B.bin\nnew10A.bin\nnew10B.bin\nlevel0.lvl\nlevel1.lvl\n5A.bin\n5B.bin\n",
        dir_.path());
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }

  test_support::TempDir dir_;
};

TEST_F(ChipCheckProgram, ChecksAChipMakeRomSet) {
  make_rom_set();

  ProgramRun slots = check({"mazes", "5A.bin", "5B.bin"});
  EXPECT_EQ(slots.exit_code, 0) << slots.out;
  EXPECT_NE(slots.out.find("16 slots: 2 hold a record; all decode to exactly 992 cells"),
            std::string::npos)
      << slots.out;

  ProgramRun directory = check({"mazes", "new10A.bin", "new10B.bin"});
  EXPECT_NE(directory.out.find("   1  00068000"), std::string::npos) << directory.out;
  EXPECT_NE(directory.out.find("   2  00068400"), std::string::npos) << directory.out;
  EXPECT_NE(directory.out.find(", 2 named in 5A/5B\n"), std::string::npos) << directory.out;

  // Mazes 1 and 2: chip offsets 6 to 9 of 10A hold entry bytes 0 and 2 of each.
  ProgramRun diff = check({"diff", "10A.bin", "new10A.bin"});
  EXPECT_EQ(diff.exit_code, 1);
  EXPECT_EQ(diff.out.rfind("0x0006-", 0), 0u) << diff.out;

  ProgramRun info = check({"info", "5A.bin"});
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_NE(info.out.find("  EPROM   27C256\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  halves  equal"), std::string::npos) << info.out;
}

TEST_F(ChipCheckProgram, ExitCodesAndStreamsAreThoseAScriptExpects) {
  make_rom_set();
  struct Case {
    std::vector<std::string> args;
    int code;
    bool prints_result;  // something on standard output
  };
  const Case cases[] = {
      {{"--help"}, 0, true},
      {{}, 2, false},
      {{"diff", "10A.bin"}, 2, false},
      {{"diff", "10A.bin", "10A.bin"}, 0, true},
      {{"diff", "10A.bin", "new10A.bin"}, 1, true},
      {{"info", "no-such.bin"}, 3, false},
      {{"render", "10A.bin", "10B.bin", "no/such/folder"}, 4, false},
      {{"bps", "create", "10A.bin", "new10A.bin", "set.bps"}, 0, true},
      {{"bps", "apply", "10B.bin", "set.bps", "out.bin"}, 5, false},
      {{"bps", "apply", "10A.bin", "set.bps", "out.bin"}, 0, true},
  };
  for (const Case& c : cases) {
    ProgramRun r = check(c.args);
    EXPECT_EQ(r.exit_code, c.code) << (c.args.empty() ? "" : c.args[0]) << " " << r.out;
    EXPECT_EQ(!r.out.empty(), c.prints_result) << r.out;
  }
  EXPECT_EQ(test_support::read_file(dir_.file("out.bin")),
            test_support::read_file(dir_.file("new10A.bin")));
}

#ifndef _WIN32  // Windows has no device that refuses every byte
// Standard output on /dev/full, which refuses every byte as a full disk does: every command
// that has something to say fails with 4, and one that had already failed keeps its code.
TEST_F(ChipCheckProgram, AFullStandardOutputGivesCode4) {
  make_rom_set();
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"--help"}, 4},
      {{"--version"}, 4},
      {{"info", "10A.bin"}, 4},
      {{"mazes", "new10A.bin", "new10B.bin"}, 4},
      {{"diff", "10A.bin", "new10A.bin"}, 4},
      {{"render", "level0.lvl", "-"}, 4},
      {{"info", "no-such.bin"}, 3},
  };
  const auto before = dir_.entries();
  for (const Case& c : cases) {
    std::vector<std::string> words{"-c", "exec \"$0\" \"$@\" > /dev/full",
                                   test_support::built_program("CHIP_CHECK").string()};
    words.insert(words.end(), c.args.begin(), c.args.end());
    ProgramRun r = test_support::run_program("/bin/sh", "", dir_.path(), words);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
  }
  EXPECT_EQ(dir_.entries(), before);
}

// Standard error on /dev/full: a message that cannot be written never changes the code, which
// stays the one of the failure it was to report, standard output full or not.
TEST_F(ChipCheckProgram, AFullStandardErrorKeepsTheCodeOfTheFailure) {
  make_rom_set();
  ASSERT_EQ(check({"bps", "create", "10A.bin", "new10A.bin", "set.bps"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{}, 2},
      {{"diff", "10A.bin"}, 2},
      {{"diff", "10A.bin", "new10A.bin"}, 1},
      {{"info", "no-such.bin"}, 3},
      {{"extract", "10A.bin", "no-such.bin", "out"}, 3},
      {{"render", "10A.bin", "10B.bin", "no/such/folder"}, 4},
      {{"bps", "apply", "10B.bin", "set.bps", "out.bin"}, 5},
  };
  const auto before = dir_.entries();
  for (const char* redirect : {"2> /dev/full", "> /dev/full 2> /dev/full"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(redirect);
      std::vector<std::string> words{"-c", std::string("exec \"$0\" \"$@\" ") + redirect,
                                     test_support::built_program("CHIP_CHECK").string()};
      words.insert(words.end(), c.args.begin(), c.args.end());
      ProgramRun r = test_support::run_program("/bin/sh", "", dir_.path(), words);
      const int expected = c.code == 1 && redirect[0] == '>' ? 4 : c.code;
      EXPECT_EQ(r.exit_code, expected) << (c.args.empty() ? "" : c.args[0]);
    }
  }
  EXPECT_EQ(dir_.entries(), before);
}
#endif

// "-" as standard input and output of the program itself: the bytes that arrive are those the
// same command writes to a file.
TEST_F(ChipCheckProgram, DashReadsStandardInputAndWritesStandardOutput) {
  make_rom_set();
  ASSERT_EQ(check({"render", "level0.lvl", "level0.png"}).exit_code, 0);
  ASSERT_EQ(check({"bps", "create", "10A.bin", "new10A.bin", "set.bps"}).exit_code, 0);
  auto text = [&](const std::string& name) {
    Bytes bytes = test_support::read_file(dir_.file(name));
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string chip_check = test_support::built_program("CHIP_CHECK").string();

  ProgramRun png =
      test_support::run_program(chip_check, text("level0.lvl"), dir_.path(), {"render", "-", "-"});
  EXPECT_EQ(png.exit_code, 0);
  EXPECT_TRUE(png.out == text("level0.png"));

  ProgramRun applied = test_support::run_program(chip_check, text("10A.bin"), dir_.path(),
                                                 {"bps", "apply", "-", "set.bps", "-"});
  EXPECT_EQ(applied.exit_code, 0);
  EXPECT_TRUE(applied.out == text("new10A.bin"));

  ProgramRun twice =
      test_support::run_program(chip_check, text("10A.bin"), dir_.path(), {"diff", "-", "-"});
  EXPECT_EQ(twice.exit_code, 2);
  EXPECT_EQ(twice.out, "");
}

}  // namespace
