// CHIP_CHECK on ROM sets kept as zip archives, from the sample set: every set command reads
// SET.zip as it reads the loose chips; pack writes an archive in which only the changed chips
// differ, or the input itself when nothing changes; bps and ips patch a member in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rom_common/checksums.h"
#include "rom_common/zip_archive.h"
#include "tests/chip_check/fixtures.h"
#include "tests/rom_common/zip_builder.h"
#include "tests/support/run_program.h"

namespace {

using chip_check_test::Bytes;
using chip_check_test::run;
using chip_check_test::sample;
using rom_common_test::HandArchive;
using rom_common_test::HandMember;

// Going through env finds the program named in args[0] on PATH, and it runs inside dir, so the
// tests give it bare file names.
int tool(const test_support::TempDir& dir, const std::vector<std::string>& args) {
  return test_support::run_program("/usr/bin/env", "", dir.path(), args).exit_code;
}

// testzip() reads the members and returns the name of the first whose CRC fails, or None, which
// becomes exit code 1 or 0. A file that zipfile cannot open raises an exception, which Python also
// ends with 1.
const char kPythonTest[] =
    "import sys, zipfile\n"
    "with zipfile.ZipFile(sys.argv[1]) as z:\n"
    "  sys.exit(1 if z.testzip() else 0)\n";

// Puts the sample set into one archive beside its loose chips a_ and b_. The members stand in the
// order readme, 10A, 10B, and tests below index the directory by it: members[0] is the readme,
// members[1] is 10A.
class ArchiveSet : public chip_check_test::ExtractedSample {
 protected:
  // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns from its function and
  // cannot be used in a constructor.
  ArchiveSet() {
    // 500 equal bytes shrink under deflate, so zip stores this member with method 8, which the
    // pack test relies on.
    dir_.write("readme.txt", Bytes(500, 'r'));
    dir_.write("dun-10a.bin", test_support::read_file(a_));
    dir_.write("dun-10b.bin", test_support::read_file(b_));
    // The end pointer leaves off the string's closing NUL, so the script file holds none.
    dir_.write("test.py", Bytes(kPythonTest, kPythonTest + sizeof kPythonTest - 1));
    EXPECT_EQ(
        tool(dir_, {"zip", "-q", "-9", "set.zip", "readme.txt", "dun-10a.bin", "dun-10b.bin"}), 0);
    zip_ = dir_.file("set.zip");
  }

  // Both readers of the outside world take the archive whole.
  void expect_readable(const std::string& archive) {
    EXPECT_EQ(tool(dir_, {"unzip", "-tq", archive}), 0) << archive;
    EXPECT_EQ(tool(dir_, {"python3", "test.py", archive}), 0) << archive;
  }

  Bytes member(const std::string& archive, const std::string& name) {
    const std::string out =
        test_support::run_program("/usr/bin/env", "", dir_.path(), {"unzip", "-p", archive, name})
            .out;
    return Bytes(out.begin(), out.end());
  }

  std::string zip_;
};

TEST_F(ArchiveSet, SetCommandsReadTheArchiveAsTheLooseChips) {
  struct Case {
    std::vector<std::string> loose;
    std::vector<std::string> archive;
  };
  // Each pair differs only in how the chips are given. Both runs of extract and of render share
  // one output path, because standard output is compared as text and a path printed there has to
  // match; the archive run comes second and writes over what the loose run left.
  const Case cases[] = {
      {{"mazes", a_, b_}, {"mazes", zip_}},
      {{"extract", a_, b_, dir_.file("x1"), "3", "7"},
       {"extract", zip_, dir_.file("x1"), "3", "7"}},
      {{"render", a_, b_, dir_.file("r1")}, {"render", zip_, dir_.file("r1")}},
  };
  for (const Case& c : cases) {
    const auto loose = run(c.loose);
    const auto archive = run(c.archive);
    EXPECT_EQ(archive.code, loose.code) << c.archive[0] << archive.err;
    EXPECT_EQ(archive.out, loose.out) << c.archive[0];
    EXPECT_NE(archive.err.find("10A = dun-10a.bin (by its name), 10B = dun-10b.bin (by its name)"),
              std::string::npos)
        << archive.err;
  }
  // ARCHIVE:MEMBER stands for a single chip where a file name is expected. Equal contents give 0,
  // differing ones kExitFound, and a member the archive lacks counts as bad input, not as a
  // difference.
  const auto diff = run({"diff", zip_ + ":dun-10b.bin", b_});
  EXPECT_EQ(diff.code, 0) << diff.err;
  EXPECT_EQ(diff.out, zip_ + ":dun-10b.bin and " + b_ + " are equal: 16384 bytes\n");
  EXPECT_EQ(run({"diff", zip_ + ":dun-10a.bin", b_}).code, chip_check::kExitFound);
  EXPECT_EQ(run({"diff", zip_ + ":nothing.bin", b_}).code, chip_check::kExitBadInput);
  const auto info = run({"info", zip_});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find(zip_ + ":dun-10b.bin: 16384 bytes\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  role    10B (by its name)\n"), std::string::npos) << info.out;
}

TEST_F(ArchiveSet, PackWritesTheArchiveWithOnlyTheChangedChipsNew) {
  Bytes five = test_support::read_file(maze_file(5));
  const Bytes six = test_support::read_file(maze_file(6));
  // Maze 5's 11 header bytes stay and the cells from byte 11 on come from maze 6, which gives a
  // level that differs from the maze 5 in the set. The copy needs five to be at least as long as
  // six.
  std::copy(six.begin() + 11, six.end(), five.begin() + 11);
  const std::string level = dir_.write("five.lvl", five);
  // The loose pack gives the expected chips: 10A and 10B in the new archive are compared with n10a
  // and n10b.
  const auto loose = run({"pack", a_, b_, dir_.file("n10a"), dir_.file("n10b"), "5=" + level});
  ASSERT_EQ(loose.code, 0) << loose.err;
  const auto packed = run({"pack", zip_, dir_.file("new.zip"), "5=" + level});
  ASSERT_EQ(packed.code, 0) << packed.err;
  EXPECT_NE(packed.out.find(dir_.file("new.zip") + " written\n"), std::string::npos);
  expect_readable("new.zip");
  EXPECT_EQ(member("new.zip", "dun-10a.bin"), test_support::read_file(dir_.file("n10a")));
  EXPECT_EQ(member("new.zip", "dun-10b.bin"), test_support::read_file(dir_.file("n10b")));
  // The unchanged readme keeps its deflated record byte for byte.
  const Bytes old_zip = test_support::read_file(zip_),
              new_zip = test_support::read_file(dir_.file("new.zip"));
  const auto old_dir = rom::read_zip_directory(old_zip).value();
  const auto new_dir = rom::read_zip_directory(new_zip).value();
  ASSERT_EQ(new_dir.members.size(), 3u);
  EXPECT_EQ(new_dir.members[0].method, 8);
  // The readme is the first record, so everything from byte 0 to its record_end, header included,
  // has to reappear at the start of the new archive. Compressing it afresh could give other bytes
  // for the same text.
  EXPECT_TRUE(std::equal(
      old_zip.begin(), old_zip.begin() + static_cast<std::ptrdiff_t>(old_dir.members[0].record_end),
      new_zip.begin()));
  EXPECT_EQ(new_dir.members[1].method, 0);

  // Here the levels put back leave the set as it was, so the output must equal the input archive
  // byte for byte, with no chip stored anew.
  const auto same = run({"pack", zip_, dir_.file("same.zip"), dir_.file("mazes")});
  ASSERT_EQ(same.code, 0) << same.err;
  EXPECT_EQ(test_support::read_file(dir_.file("same.zip")), old_zip);
}

TEST_F(ArchiveSet, SlotsAreAddedAfterTheTenAMemberAndReplacedThere) {
  Bytes big = test_support::read_file(maze_file(2));
  // Fills the cells with values that jump about, so the level packs badly and finds no room in
  // 10A/10B. The remainder by 64 keeps each a tile number from 0 to 63. With a 64-bit size_t,
  // offsets 11, 12 and 13 get 58, 5 and 16.
  for (std::size_t k = level::kHeaderSize; k < big.size(); ++k)
    big[k] = static_cast<std::uint8_t>(((k * 131) * 2654435761u >> 7) % 64);
  const std::string level = dir_.write("big.lvl", big);
  const auto refused = run({"pack", zip_, dir_.file("new.zip"), "2=" + level});
  EXPECT_EQ(refused.code, chip_check::kExitNoRoom);
  EXPECT_NE(refused.err.find("or give --slots to put"), std::string::npos) << refused.err;
  const auto packed = run({"pack", zip_, dir_.file("new.zip"), "2=" + level, "--slots"});
  ASSERT_EQ(packed.code, 0) << packed.err;
  expect_readable("new.zip");
  auto dir = rom::read_zip_directory(test_support::read_file(dir_.file("new.zip"))).value();
  // Three old members and two new ones. The new names take the dun- prefix and .bin ending of the
  // 10A member, and they come last, so the old members fill places 0 to 2.
  ASSERT_EQ(dir.members.size(), 5u);
  EXPECT_EQ(dir.members[3].name, "dun-5a.bin");
  EXPECT_EQ(dir.members[4].name, "dun-5b.bin");
  // extract gets the archive alone, so maze 2 comes back whole only if its entry is followed into
  // the 5A/5B members.
  const auto extracted = run({"extract", dir_.file("new.zip"), dir_.file("back"), "2"});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(test_support::read_file(dir_.file("back/maze_002.lvl")), big);
  // Packed again from that archive, the slot chips change in their own members.
  const auto again =
      run({"pack", dir_.file("new.zip"), dir_.file("again.zip"), "3=" + level, "--slots"});
  ASSERT_EQ(again.code, 0) << again.err;
  dir = rom::read_zip_directory(test_support::read_file(dir_.file("again.zip"))).value();
  EXPECT_EQ(dir.members.size(), 5u);
}

TEST_F(ArchiveSet, ReplaceWritesOverTheArchiveKeepingTheFirstOriginal) {
  const Bytes old_zip = test_support::read_file(zip_);
  Bytes five = test_support::read_file(maze_file(5));
  const Bytes six = test_support::read_file(maze_file(6));
  std::copy(six.begin() + 11, six.end(), five.begin() + 11);
  const std::string level = dir_.write("five.lvl", five);
  // With --replace no output is named: the input path receives the new archive, and the old one is
  // kept beside it.
  const auto first = run({"pack", zip_, "--replace", "5=" + level});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("the old archive kept as " + zip_ + ".orig"), std::string::npos);
  EXPECT_EQ(test_support::read_file(zip_ + ".orig"), old_zip);
  EXPECT_NE(test_support::read_file(zip_), old_zip);
  expect_readable("set.zip");
  // This run finds a .orig already there. It must leave it alone and not claim to have kept
  // anything, or the first original would be lost under the result of the first run.
  const auto second = run({"pack", zip_, "--replace", "6=" + level});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out.find(".orig"), std::string::npos) << second.out;
  EXPECT_EQ(test_support::read_file(zip_ + ".orig"), old_zip);
}

TEST_F(ArchiveSet, RefusalsNameTheMembersAndWriteNothing) {
  const Bytes a = test_support::read_file(a_), b = test_support::read_file(b_);
  // Both names end in 10a, so the name cannot settle the role; copy-10a.bin in fact holds the 10B
  // bytes, which the last run below puts to use.
  HandArchive two_tens;
  two_tens.members = {{"prog-10a.bin", a}, {"copy-10a.bin", b}, {"x.bin", b}};
  const std::string ambiguous = dir_.write("two.zip", two_tens.bytes());
  HandArchive bad_chip;
  bad_chip.members = {{"10a", a}, {"10b", b}};
  // The recorded CRC32 no longer matches the data, so this member reads as damaged though its
  // bytes are intact.
  bad_chip.members[1].crc = 0x1234;
  const std::string damaged = dir_.write("bad.zip", bad_chip.bytes());
  const std::string out = dir_.file("out.zip");
  const std::string level = "5=" + maze_file(5);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string words;
  };
  const Case cases[] = {
      {"two members named 10A",
       {"pack", ambiguous, out, level},
       chip_check::kExitBadInput,
       "prog-10a.bin and copy-10a.bin could each be 10A; choose with --as 10A=MEMBER"},
      {"a damaged chip", {"mazes", damaged}, chip_check::kExitBadInput, "bad.zip: 10b: CRC32 "},
      {"--as a member it lacks",
       {"mazes", zip_, "--as", "10A=nothing.bin"},
       chip_check::kExitBadInput,
       "no member is named nothing.bin"},
      {"--as no role",
       {"mazes", zip_, "--as", "7C=dun-10a.bin"},
       chip_check::kExitUsage,
       "--as takes ROLE=MEMBER"},
      {"--slots with names",
       {"pack", zip_, out, level, "--slots", "a", "b"},
       chip_check::kExitUsage,
       "with an archive as output, --slots takes no names"},
      {"output over the input",
       {"pack", zip_, zip_, level},
       chip_check::kExitUsage,
       "names the input"},
      {"--replace without an archive",
       {"pack", a_, b_, out, "x", level, "--replace"},
       chip_check::kExitUsage,
       "--replace needs a SET.zip"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.code, c.code) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find(c.words), std::string::npos) << c.what << ": " << result.err;
    // out is shared by the cases, so a file left by one would also fail those after it; the run
    // that does write it therefore comes after the loop.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
  }
  const auto chosen =
      run({"pack", ambiguous, out, level, "--as", "10A=prog-10a.bin", "--as", "10B=copy-10a.bin"});
  EXPECT_EQ(chosen.code, 0) << chosen.err;
  EXPECT_NE(chosen.err.find("10A = prog-10a.bin (as told)"), std::string::npos) << chosen.err;
}

TEST_F(ArchiveSet, ADamagedMemberNoRoleNeedsIsSaidAndCopiedAsItWas) {
  const Bytes a = test_support::read_file(a_), b = test_support::read_file(b_);
  HandArchive hand;
  hand.members = {{"notes.txt", Bytes(40, 'n')}, {"10a", a}, {"10b", b}};
  // The wrong CRC32 sits in a member that is neither 10A nor 10B, so pack warns and goes on, where
  // the same fault in a chip is refused.
  hand.members[0].crc = 0x1234;
  const std::string archive = dir_.write("notes.zip", hand.bytes());
  Bytes five = test_support::read_file(maze_file(5));
  const Bytes six = test_support::read_file(maze_file(6));
  std::copy(six.begin() + 11, six.end(), five.begin() + 11);
  const auto packed =
      run({"pack", archive, dir_.file("new.zip"), "5=" + dir_.write("f.lvl", five)});
  ASSERT_EQ(packed.code, 0) << packed.err;
  EXPECT_NE(packed.err.find("notes.txt: CRC32 "), std::string::npos) << packed.err;
  EXPECT_NE(packed.err.find("copied as it was"), std::string::npos) << packed.err;
  const Bytes written = test_support::read_file(dir_.file("new.zip"));
  const Bytes old_zip = hand.bytes();
  const auto old_dir = rom::read_zip_directory(old_zip).value();
  // The notes record is compared with its header, so the wrong CRC32 has to be carried over too.
  EXPECT_TRUE(std::equal(
      old_zip.begin(), old_zip.begin() + static_cast<std::ptrdiff_t>(old_dir.members[0].record_end),
      written.begin()));
}

TEST_F(ArchiveSet, PatchesApplyToTheirMemberInPlace) {
  Bytes changed = test_support::read_file(a_);
  changed[100] ^= 0xFF;
  changed[0x3000] ^= 0x11;
  const std::string modified = dir_.write("m10a", changed);
  ASSERT_EQ(run({"bps", "create", zip_ + ":dun-10a.bin", modified, dir_.file("p.bps")}).code, 0);
  ASSERT_EQ(run({"ips", "create", zip_ + ":dun-10a.bin", modified, dir_.file("p.ips")}).code, 0);
  // A BPS patch carries the CRC32 of its source, so the bare archive is enough and the member is
  // found by it. An IPS patch has no checksum, so the next command names the member.
  const auto by_crc = run({"bps", "apply", zip_, dir_.file("p.bps"), dir_.file("b.zip")});
  ASSERT_EQ(by_crc.code, 0) << by_crc.err;
  const auto named =
      run({"ips", "apply", zip_ + ":dun-10a.bin", dir_.file("p.ips"), dir_.file("i.zip")});
  ASSERT_EQ(named.code, 0) << named.err;
  for (const char* archive : {"b.zip", "i.zip"}) {
    expect_readable(archive);
    EXPECT_EQ(member(archive, "dun-10a.bin"), changed) << archive;
    EXPECT_EQ(member(archive, "dun-10b.bin"), test_support::read_file(b_)) << archive;
  }
  // The patched archive holds no member the patch was made for.
  const auto again =
      run({"bps", "apply", dir_.file("b.zip"), dir_.file("p.bps"), dir_.file("c.zip")});
  EXPECT_EQ(again.code, chip_check::kExitPatchRefused);
  EXPECT_NE(again.err.find("no member has the CRC32"), std::string::npos) << again.err;
  // Applying the IPS patch to a file that already has its changes is no failure: it exits with 0
  // and says so.
  const auto twice = run({"ips", "apply", modified, dir_.file("p.ips"), dir_.file("twice")});
  EXPECT_EQ(twice.code, 0);
  EXPECT_NE(twice.err.find("already holds every byte"), std::string::npos) << twice.err;
  // After the PATCH signature come two bytes, too few for a record's 3-byte offset or for the EOF
  // marker, so the patch is cut short and no output may appear.
  dir_.write("bad.ips", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0});
  const auto bad = run({"ips", "apply", modified, dir_.file("bad.ips"), dir_.file("bad")});
  EXPECT_EQ(bad.code, chip_check::kExitPatchRefused);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("bad")));
}

}  // namespace
