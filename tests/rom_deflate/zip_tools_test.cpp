/*
 * Checks the zip code against real tools in both directions: archives made by zip and Python's
 * zipfile are read back, and an archive made by rom::write_zip is tested by unzip and Python. The
 * same four sample files serve both, written to a temporary folder where the tools run. One
 * further test builds an archive by hand whose member inflates past its declared size. The tools
 * are found through env, so zip, unzip, python3 and sh must be on the PATH.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "rom_common/zip_archive.h"
#include "rom_deflate/zlib_inflater.h"
#include "tests/rom_common/zip_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

const codec::ZlibInflater kInflater;

struct Chip {
  std::string name;
  Bytes bytes;
};

// Called afresh for writing the files, listing their names and checking the results, so it must
// return the same contents every time. Its order is also the expected order of members in the
// archives.
std::vector<Chip> chips() {
  // Compressible and not: a chip of repeats and one of a long pattern.
  return {{"dun-10a.bin", test_support::pattern(16384, 3, 1)},
          {"dun-10b.bin", test_support::pattern(16384, 5, 97)},
          {"sub/dun-5a.bin", test_support::filled(32768, 0xFF)},
          {"notes.txt", Bytes{'h', 'i', '\n'}}};
}

// The first argument is the program's name, which env looks up. Running in dir lets relative file
// names serve both on the command line and as member names.
int tool(const TempDir& dir, const std::vector<std::string>& args) {
  return test_support::run_program("/usr/bin/env", "", dir.path(), args).exit_code;
}

void write_chips(const TempDir& dir) {
  std::filesystem::create_directories(dir.path() / "sub");
  for (const Chip& chip : chips()) {
    dir.write(chip.name, chip.bytes);
  }
}

// Arguments are the archive, "deflate" or anything else for stored, "stream" or anything else for
// a plain file, then the names. The wrapper offers only write and flush; without tell or seek,
// zipfile cannot go back to fill in the local headers and writes data descriptors instead.
const char kPythonZip[] =
    "import sys, zipfile\n"
    "method = zipfile.ZIP_DEFLATED if sys.argv[2] == 'deflate' else zipfile.ZIP_STORED\n"
    "class Unseekable:\n"
    "  def __init__(s, f): s.f = f\n"
    "  def write(s, b): return s.f.write(b)\n"
    "  def flush(s): s.f.flush()\n"
    "out = open(sys.argv[1], 'wb')\n"
    "target = Unseekable(out) if sys.argv[3] == 'stream' else out\n"
    "with zipfile.ZipFile(target, 'w', method) as z:\n"
    "  for name in sys.argv[4:]:\n"
    "    z.write(name)\n";

// The ASSERT macros return from this function only, so a caller goes on after a failure here. The
// count is asserted before the loop because members is indexed by the expected position.
void expect_chips_read(const Bytes& archive, const std::string& how) {
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory) << how << ": " << rom::describe(directory.error());
  const auto expected = chips();
  ASSERT_EQ(directory.value().members.size(), expected.size()) << how;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& member = directory.value().members[i];
    EXPECT_EQ(member.name, expected[i].name) << how;
    auto bytes = rom::read_zip_member(archive, member, kInflater);
    ASSERT_TRUE(bytes) << how << ": " << rom::describe(bytes.error());
    EXPECT_EQ(bytes.value(), expected[i].bytes) << how << ": " << member.name;
  }
}

std::vector<std::string> chip_names() {
  std::vector<std::string> names;
  for (const Chip& chip : chips()) {
    names.push_back(chip.name);
  }
  return names;
}

TEST(ZipTools, ReadsArchivesOfInfoZipAndOfPython) {
  TempDir dir;
  write_chips(dir);
  // The subtraction leaves out the string's terminating NUL, which does not belong in the script.
  dir.write("make.py", Bytes(kPythonZip, kPythonZip + sizeof kPythonZip - 1));
  struct Way {
    std::string how;
    std::vector<std::string> command;
    bool descriptors;
  };
  std::vector<Way> ways = {
      {"zip -0", {"zip", "-q", "-0", "zip0.zip"}, false},
      {"zip -9", {"zip", "-q", "-9", "zip9.zip"}, false},
      {"zip -X -9", {"zip", "-q", "-X", "-9", "zipx.zip"}, false},
      {"python deflated", {"python3", "make.py", "py.zip", "deflate", "file"}, false},
      {"python stored", {"python3", "make.py", "py0.zip", "store", "file"}, false},
      {"python streamed", {"python3", "make.py", "pys.zip", "deflate", "stream"}, true},
  };
  for (Way& way : ways) {
    for (const std::string& name : chip_names()) {
      way.command.push_back(name);
    }
    ASSERT_EQ(tool(dir, way.command), 0) << way.how;
    // For zip the archive name stands just before the four chip names, whatever the number of
    // options: "zip -q -X -9 zipx.zip" plus four names is 9 words, and 9 - 5 = 4 is its index.
    // Adding a chip means changing the 5. For Python it always follows the script name.
    const std::string archive_name =
        way.command[way.command[0] == "zip" ? way.command.size() - 5 : 2];
    const Bytes archive = test_support::read_file(dir.file(archive_name));
    expect_chips_read(archive, way.how);
    auto directory = rom::read_zip_directory(archive);
    ASSERT_TRUE(directory);
    EXPECT_EQ((directory.value().members[0].flags & 8) != 0, way.descriptors) << way.how;
  }
  // zip writing to a pipe puts every member's sizes in a data descriptor.
  const auto streamed = test_support::run_program(
      "/usr/bin/env", "", dir.path(),
      {"sh", "-c",
       "zip -q -9 - dun-10a.bin dun-10b.bin sub/dun-5a.bin notes.txt | cat > pipe.zip"});
  // The shell returns the status of cat, the last command of the pipe, so a failure of zip would
  // show only when the archive is read below.
  ASSERT_EQ(streamed.exit_code, 0);
  const Bytes piped = test_support::read_file(dir.file("pipe.zip"));
  expect_chips_read(piped, "zip to a pipe");
  EXPECT_NE(rom::read_zip_directory(piped).value().members[0].flags & 8, 0);
}

// A stream that inflates to far more than the member says (a zip bomb) is refused without
// making more than a byte past the declared size.
TEST(ZipTools, MemberThatInflatesPastItsDeclaredSizeIsCorrupt) {
  // A mebibyte of zeros is 64 times the 16384 bytes declared below, yet deflates to very little.
  const Bytes zeros(1 << 20, 0);
  z_stream stream{};
  // Negative window bits give raw deflate without the zlib header and trailer, the form a zip
  // member holds.
  ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // With deflateBound's worst-case room, a single call with Z_FINISH can complete the stream, so
  // no loop is needed.
  Bytes deflated(deflateBound(&stream, static_cast<uLong>(zeros.size())));
  stream.next_in = const_cast<Bytef*>(zeros.data());
  stream.avail_in = static_cast<uInt>(zeros.size());
  stream.next_out = deflated.data();
  stream.avail_out = static_cast<uInt>(deflated.size());
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  deflated.resize(stream.total_out);
  deflateEnd(&stream);

  rom_common_test::HandArchive hand;
  hand.members = {{"bomb.bin", deflated}};
  hand.members[0].method = 8;
  // Has to be set by hand: left at 0, the builder would declare the length of the deflated bytes.
  hand.members[0].size = 16384;
  const Bytes archive = hand.bytes();
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  auto read = rom::read_zip_member(archive, directory.value().members[0], kInflater);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().problem, rom::ZipProblem::kCorrupt);
  // The inflater is also tried alone, on bytes that are no complete deflate stream, and must
  // report failure instead of returning data.
  EXPECT_FALSE(kInflater.inflate(Bytes{1, 2, 3}, 3));
}

// testzip reads every member and returns the name of the first with a bad CRC, or None, which
// becomes exit code 1 or 0.
const char kPythonTest[] =
    "import sys, zipfile\n"
    "with zipfile.ZipFile(sys.argv[1]) as z:\n"
    "  bad = z.testzip()\n"
    "  sys.exit(1 if bad else 0)\n";

TEST(ZipTools, ArchivesWrittenAreReadByUnzipAndByPython) {
  TempDir dir;
  write_chips(dir);
  dir.write("test.py", Bytes(kPythonTest, kPythonTest + sizeof kPythonTest - 1));
  std::vector<std::string> command = {"zip", "-q", "-9", "in.zip"};
  for (const std::string& name : chip_names()) {
    command.push_back(name);
  }
  ASSERT_EQ(tool(dir, command), 0);
  const Bytes archive = test_support::read_file(dir.file("in.zip"));
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  // Covers the three kinds of output: member 0 keeps its name but gets new bytes, 1 to 3 are
  // carried over from the input archive by index, and the last has no index and so brings its own
  // name and bytes.
  const rom::ZipOutputMember members[] = {
      {0, test_support::pattern(16384, 9, 3), {}},
      {1, std::nullopt, {}},
      {2, std::nullopt, {}},
      {3, std::nullopt, {}},
      {std::nullopt, test_support::filled(32768, 0x12), "dun-5b.bin"}};
  dir.write("out.zip", rom::write_zip(archive, directory.value(), members));
  EXPECT_EQ(tool(dir, {"unzip", "-tq", "out.zip"}), 0);
  EXPECT_EQ(tool(dir, {"python3", "test.py", "out.zip"}), 0);
  // Extraction goes to a separate folder because dir already holds the original chips under the
  // same names; there, unzip would meet existing files and the checks could read the old ones.
  std::filesystem::create_directories(dir.path() / "x");
  ASSERT_EQ(tool(dir, {"unzip", "-q", "-d", "x", "out.zip"}), 0);
  EXPECT_EQ(test_support::read_file(dir.file("x/dun-10a.bin")), test_support::pattern(16384, 9, 3));
  EXPECT_EQ(test_support::read_file(dir.file("x/dun-5b.bin")), test_support::filled(32768, 0x12));
  EXPECT_EQ(test_support::read_file(dir.file("x/sub/dun-5a.bin")),
            test_support::filled(32768, 0xFF));
}

}  // namespace
