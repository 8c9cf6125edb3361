// The built CHIP_CHECK.exe: its standard streams carry bytes, and two runs writing into one
// folder at once leave one run's set there.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chip_check/chip_check.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

const std::string kSamples = DUNMARROW_SAMPLES;

struct InProcess {
  int code;
  std::string out;
  std::string err;
};

// Runs the command on string streams, which translate no line ends, and so gives the bytes that
// the built program must match. It has no working directory of its own: callers name files in the
// temporary folder in full, where a child process started in that folder can say just "2A.bin".
InProcess run_here(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int code = chip_check::chip_check(args, in, out, err);
  return {code, out.str(), err.str()};
}

// Keyed by file name, so two folders compare equal whatever order they are listed in, and one
// extra, absent or altered file makes them differ. The folder is expected to hold files only, as
// each entry is read as one.
std::map<std::string, Bytes> contents(const std::filesystem::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = test_support::read_file(entry.path().string());
  }
  return files;
}

std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A Windows stream in text mode writes LF as CR LF, and when reading drops the CR of a pair and
// stops at 0x1A. Each step here sends bytes that such a stream would change.
TEST(StandardStreams, CarryTheBytesThatTheCommandsGiveInProcess) {
  TempDir dir;
  const std::string level = kSamples + "/maze001.lvl";
  const std::string a = kSamples + "/10A.bin";
  // The picture written to standard output: a PNG holds CR LF and LF bytes of its own.
  auto picture = test_support::run_program(test_support::built_program("CHIP_CHECK"), "",
                                           dir.path(), {"render", level, "-"});
  InProcess here = run_here({"render", level, "-"});
  ASSERT_EQ(here.code, 0);
  EXPECT_EQ(picture.exit_code, 0);
  EXPECT_EQ(picture.out, here.out);
  // The PNG signature alone has a CR LF pair, 0x1A and a lone LF, so translation would show within
  // these eight bytes.
  EXPECT_EQ(picture.out.substr(0, 8), "\x89PNG\r\n\x1A\n");

  // An image read from standard input, with 0x1A, CR LF and lone LF bytes in it; and a patch
  // applied from a file to standard output.
  Bytes image = test_support::read_file(a);
  // A text-mode read would end here, leaving the program the 10 bytes before it.
  image[10] = 0x1A;
  image[11] = '\r';
  image[12] = '\n';
  image[20] = '\n';
  std::string input = text_of(image);
  auto info = test_support::run_program(test_support::built_program("CHIP_CHECK"), input,
                                        dir.path(), {"info", "-"});
  InProcess info_here = run_here({"info", "-"}, input);
  // Compared with the run in process rather than with 0: the altered image need not be one that
  // the command accepts, only be judged alike both ways.
  EXPECT_EQ(info.exit_code, info_here.code);
  EXPECT_EQ(info.out, info_here.out);

  std::string modified = dir.write("modified.bin", image);
  std::string patch = dir.file("p.bps");
  // The patch is made in process, so only the apply step below depends on the program's standard
  // output, and its right result is already known: `input`.
  ASSERT_EQ(run_here({"bps", "create", a, modified, patch}).code, 0);
  auto applied = test_support::run_program(test_support::built_program("CHIP_CHECK"), "",
                                           dir.path(), {"bps", "apply", a, patch, "-"});
  EXPECT_EQ(applied.exit_code, 0);
  EXPECT_EQ(applied.out, input);
}

// Two sets whose mazes 1, 2, 100 and 101 differ, each extracted into one folder by two runs at
// once, round after round: the folder always holds one set.
TEST(TwoRuns, WritingOneFolderLeaveOneRunsSet) {
  TempDir dir;
  const std::string a = kSamples + "/10A.bin", b = kSamples + "/10B.bin";
  ASSERT_EQ(run_here({"extract", a, b, dir.file("first")}).code, 0);
  const auto first = contents(dir.path() / "first");
  // Pads the number to three digits: 2 gives maze_002.lvl, 100 gives maze_100.lvl.
  auto maze = [&](int n) {
    return dir.file("first/maze_" +
                    std::string(n < 10    ? "00"
                                : n < 100 ? "0"
                                          : "") +
                    std::to_string(n) + ".lvl");
  };
  // Swaps the levels of mazes 1 and 2, and of 100 and 101, to make a second pair of images from
  // the first.
  InProcess packed = run_here({"pack", a, b, dir.file("2A.bin"), dir.file("2B.bin"), "1=" + maze(2),
                               "2=" + maze(1), "100=" + maze(101), "101=" + maze(100)});
  ASSERT_EQ(packed.code, 0) << packed.err;
  ASSERT_EQ(run_here({"extract", dir.file("2A.bin"), dir.file("2B.bin"), dir.file("second")}).code,
            0);
  const auto second = contents(dir.path() / "second");
  // Were the sets equal, a mixture of them would pass unnoticed below.
  ASSERT_NE(first, second);

  const auto program = test_support::built_program("CHIP_CHECK");
  // The folder is not emptied between rounds: the first round starts without it, the later ones
  // write over a set already there.
  for (int round = 0; round < 4; ++round) {
    // Each thread writes its own element, and both are read only after the joins.
    int codes[2] = {-1, -1};
    std::thread one([&] {
      codes[0] =
          test_support::run_program(program, "", dir.path(), {"extract", a, b, "out"}).exit_code;
    });
    std::thread two([&] {
      codes[1] =
          test_support::run_program(program, "", dir.path(), {"extract", "2A.bin", "2B.bin", "out"})
              .exit_code;
    });
    one.join();
    two.join();
    EXPECT_EQ(codes[0], 0) << round;
    EXPECT_EQ(codes[1], 0) << round;
    auto out = contents(dir.path() / "out");
    // Whole maps are compared, so maze 1 from one run beside maze 2 from the other matches neither
    // set. Either run may be the last to write.
    EXPECT_TRUE(out == first || out == second) << "round " << round << ": a mixed set";
  }
}

// Answers saved by Notepad (a UTF-8 mark) or by PowerShell (UTF-16 with its mark), with names
// in any language, read as the same answers: the same transcript and the same level.
TEST(Answers, WithAMarkOrInUtf16AreTheSameAnswers) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"日本 é");
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(kSamples + "/10A.bin",
                             folder / std::filesystem::path(u8"\U0001F600 10A.bin"));
  std::filesystem::copy_file(kSamples + "/10B.bin", folder / "10B.bin");
  const std::u16string answers =
      u"日本 é\\\U0001F600 10A.bin\r\n日本 é\\10B.bin\r\nout 日本.lvl\r\n5\r\n";
  std::string utf8, utf16_little = "\xFF\xFE", utf16_big = "\xFE\xFF";
  // Splits each UTF-16 unit into two bytes, low first for one text and high first for the other.
  // '5' (0x0035) becomes 35 00 and 00 35; U+1F600 is two units, D83D DE00, and becomes 3D D8 00 DE
  // in the little-endian text.
  for (char16_t unit : answers) {
    utf16_little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    utf16_big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  // The path serves only as a converter from UTF-16 to UTF-8; the answers as a whole name no file.
  const std::u8string as_utf8 = std::filesystem::path(answers).u8string();
  utf8.assign(as_utf8.begin(), as_utf8.end());
  const auto program = test_support::built_program("CHIP_DIG");
  const std::filesystem::path level = dir.path() / std::filesystem::path(u8"out 日本.lvl");
  // The run without a mark sets the transcript and level that the marked ones must repeat.
  auto plain = test_support::run_program(program, utf8, dir.path());
  ASSERT_EQ(plain.exit_code, 0) << plain.out;
  auto read_level = [&] {
    // Opened by path, not by a narrow string, so the Japanese name does not pass through the code
    // page.
    std::ifstream file(level, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  const Bytes made = read_level();
  ASSERT_EQ(made.size(), 1003u);
  for (const std::string& saved : {"\xEF\xBB\xBF" + utf8, utf16_little, utf16_big}) {
    // Without this, a run that wrote no level would pass on the one left by the run before.
    std::filesystem::remove(level);
    auto run = test_support::run_program(program, saved, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(read_level(), made);
  }
}

// Each program carries its icon and version information, as Explorer and PowerShell read them.
TEST(Programs, CarryTheirIconAndVersion) {
  for (const char* name : {"CHIP_DIG", "CHIP_MAKE", "CHIP_HERO", "CHIP_CHECK"}) {
    const std::wstring program = test_support::built_program(name).wstring();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << name;
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data())) << name;
    // Gives an empty string for a key that is not there, so the comparisons below fail instead of
    // reading through a null pointer.
    auto text = [&](const wchar_t* key) {
      wchar_t* value = nullptr;
      UINT length = 0;
      const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
      if (!::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        return std::wstring();
      // For a string value the length counts the closing null, which is left off: "CHIP_DIG.exe"
      // is reported as 13 and copied as 12. The copy is needed because `value` points into `info`.
      return std::wstring(value, length > 0 ? length - 1 : 0);
    };
    const std::string version = DUNMARROW_PROJECT_VERSION;
    // Widened character by character, which is enough for a version in ASCII.
    EXPECT_EQ(text(L"ProductVersion"), std::wstring(version.begin(), version.end())) << name;
    EXPECT_EQ(text(L"OriginalFilename"), std::filesystem::path(program).filename().wstring());
    EXPECT_FALSE(text(L"FileDescription").empty()) << name;
    // 14 is RT_GROUP_ICON, the icon as Explorer finds it.
    HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << name;
    // The icon group must have the resource number 1. The module is loaded as data, so none of the
    // program's code runs for this look-up.
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr) << name;
    ::FreeLibrary(module);
  }
}

}  // namespace
