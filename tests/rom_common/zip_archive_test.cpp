#include "rom_common/zip_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/rom_common/zip_builder.h"

namespace {

using rom::ZipProblem;
using rom_common_test::Bytes;
using rom_common_test::HandArchive;
using rom_common_test::HandMember;
using rom_common_test::text_bytes;

// The pure suite has no deflate: these archives hold stored members, and a deflated one is
// only listed or copied, never read.
class NoInflater final : public rom::Inflater {
 public:
  std::optional<rom::Bytes> inflate(std::span<const std::uint8_t>, std::size_t) const override {
    return std::nullopt;
  }
};

HandArchive three_chips() {
  HandArchive archive;
  archive.members = {{"dun-10a.bin", Bytes(300, 0x11)},
                     {"dun-10b.bin", text_bytes("ten b")},
                     {"readme.txt", text_bytes("dumped by hand")}};
  archive.members[1].extra = {0x55, 0x54, 0x05, 0x00, 0x03, 1, 2, 3, 4};
  archive.members[1].comment = "second";
  archive.comment = "set comment";
  return archive;
}

Bytes member_bytes(const Bytes& archive, const rom::ZipDirectory& directory, std::size_t i) {
  auto read = rom::read_zip_member(archive, directory.members[i], NoInflater{});
  EXPECT_TRUE(read) << (read ? "" : rom::describe(read.error()));
  return read ? read.value() : Bytes{};
}

TEST(ZipArchive, ReadsEachMemberWithItsNameTimeAndBytes) {
  const Bytes archive = three_chips().bytes();
  ASSERT_TRUE(rom::is_zip(archive));
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory) << rom::describe(directory.error());
  const auto& members = directory.value().members;
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "dun-10a.bin");
  EXPECT_EQ(members[2].name, "readme.txt");
  EXPECT_EQ(members[1].time, 0x6000);
  EXPECT_EQ(members[1].date, 0x5821);
  EXPECT_EQ(member_bytes(archive, directory.value(), 0), Bytes(300, 0x11));
  EXPECT_EQ(member_bytes(archive, directory.value(), 1), text_bytes("ten b"));
}

TEST(ZipArchive, ReadsDataDescriptorsWithAndWithoutTheirSignature) {
  for (bool signature : {true, false}) {
    HandArchive hand = three_chips();
    for (HandMember& m : hand.members) {
      m.flags = 8;
      m.descriptor_signature = signature;
    }
    const Bytes archive = hand.bytes();
    auto directory = rom::read_zip_directory(archive);
    ASSERT_TRUE(directory) << signature << ": " << rom::describe(directory.error());
    EXPECT_EQ(member_bytes(archive, directory.value(), 2), text_bytes("dumped by hand"));
    EXPECT_EQ(directory.value().members[0].record_end, directory.value().members[1].local_offset);
  }
}

TEST(ZipArchive, NamesInTheLegacyCodePageAreConvertedAndUtf8NamesKept) {
  HandArchive hand;
  hand.members = {{"r\x81\xE1-10a", Bytes(4, 1)}, {"\xC3\xBC-10b", Bytes(4, 2)}};
  hand.members[1].flags = 0x0800;
  const Bytes archive = hand.bytes();
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory.value().members[0].name, "r\xC3\xBC\xC3\x9F-10a");  // rüß-10a
  EXPECT_EQ(directory.value().members[1].name, "\xC3\xBC-10b");
}

TEST(ZipArchive, EmptyArchiveHasNoMembers) {
  const Bytes archive = HandArchive{}.bytes();
  EXPECT_TRUE(rom::is_zip(archive));
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory.value().members.empty());
}

struct Damage {
  const char* what;
  std::function<Bytes()> make;
  ZipProblem problem;
  std::string member;
  std::string words;
};

Bytes with_member(const std::function<void(HandMember&)>& change) {
  HandArchive hand = three_chips();
  change(hand.members[1]);
  return hand.bytes();
}

// Two members, the second's directory entry pointing at a copy of its local record held inside
// the first member's bytes.
Bytes overlapping() {
  HandArchive inner;
  inner.members = {{"inner.bin", Bytes(8, 7)}};
  const Bytes inner_bytes = inner.bytes();
  const Bytes record(inner_bytes.begin(), inner_bytes.begin() + 30 + 9 + 8);
  HandArchive both;
  both.members = {{"outer.bin", record}, {"inner.bin", Bytes(8, 7)}};
  Bytes out = both.bytes();
  const std::size_t end = out.size() - 22;
  const std::size_t central = out[end + 16] | out[end + 17] << 8;
  rom_common_test::put32(out, central + 46 + 9 + 42, 30 + 9);
  return out;
}

TEST(ZipArchive, RefusesEachDamageNamingTheMemberAndTheFault) {
  const Damage cases[] = {
      {"no end record", [] { return text_bytes("PK\x03\x04 and nothing else"); },
       ZipProblem::kNotZip, "", "not a zip archive"},
      {"directory cut short",
       [] {
         Bytes a = three_chips().bytes();
         const std::size_t end = a.size() - 22 - 11;
         rom_common_test::put32(a, end + 12, 10'000);  // the directory's size
         return a;
       },
       ZipProblem::kTruncated, "", "central directory truncated"},
      {"local name differs",
       [] { return with_member([](HandMember& m) { m.local_name = "x.bin"; }); },
       ZipProblem::kLocalMismatch, "dun-10b.bin", "local header disagrees"},
      {"local CRC differs",
       [] {
         Bytes a = three_chips().bytes();
         rom_common_test::put32(a, 14, 0xDEADBEEF);
         return a;
       },
       ZipProblem::kLocalMismatch, "dun-10a.bin", "local header"},
      {"parent folder",
       [] { return with_member([](HandMember& m) { m.name = m.local_name = "a/../10b"; }); },
       ZipProblem::kBadName, "a/../10b", "'..'"},
      {"absolute",
       [] { return with_member([](HandMember& m) { m.name = m.local_name = "/etc/10b"; }); },
       ZipProblem::kBadName, "/etc/10b", "absolute"},
      {"drive", [] { return with_member([](HandMember& m) { m.name = m.local_name = "C:10b"; }); },
       ZipProblem::kBadName, "C:10b", "absolute"},
      {"encrypted", [] { return with_member([](HandMember& m) { m.flags = 1; }); },
       ZipProblem::kEncrypted, "dun-10b.bin", "encrypted"},
      {"bzip2", [] { return with_member([](HandMember& m) { m.method = 12; }); },
       ZipProblem::kMethod, "dun-10b.bin", "bzip2"},
      {"zip64 size", [] { return with_member([](HandMember& m) { m.size = 0xFFFFFFFF; }); },
       ZipProblem::kZip64, "dun-10b.bin", "zip64"},
      {"zip64 extra",
       [] {
         return with_member([](HandMember& m) { m.extra = {1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}; });
       },
       ZipProblem::kZip64, "dun-10b.bin", "zip64"},
      {"split",
       [] {
         HandArchive a = three_chips();
         a.disk = 1;
         return a.bytes();
       },
       ZipProblem::kSplit, "", "split"},
      {"declared too large",
       [] {
         return with_member([](HandMember& m) {
           m.method = 8;
           m.size = 40'000;
         });
       },
       ZipProblem::kMemberTooLarge, "dun-10b.bin", "40000 bytes"},
      {"stored sizes differ", [] { return with_member([](HandMember& m) { m.size = 9; }); },
       ZipProblem::kLocalMismatch, "dun-10b.bin", "local header"},
      {"same name twice",
       [] { return with_member([](HandMember& m) { m.name = m.local_name = "dun-10a.bin"; }); },
       ZipProblem::kDuplicate, "dun-10a.bin", "two members"},
      {"overlapping", overlapping, ZipProblem::kOverlap, "inner.bin", "overlap"},
      {"too large", [] { return Bytes(rom::kMaxArchiveSize + 1, 0); }, ZipProblem::kTooLarge, "",
       "64 MiB"},
  };
  for (const Damage& damage : cases) {
    const Bytes archive = damage.make();
    auto directory = rom::read_zip_directory(archive);
    ASSERT_FALSE(directory) << damage.what;
    EXPECT_EQ(directory.error().problem, damage.problem) << damage.what;
    EXPECT_EQ(directory.error().member, damage.member) << damage.what;
    const std::string words = rom::describe(directory.error());
    EXPECT_NE(words.find(damage.words), std::string::npos) << damage.what << ": " << words;
    if (!damage.member.empty()) {
      EXPECT_EQ(words.rfind(damage.member + ": ", 0), 0u) << damage.what << ": " << words;
    }
  }
}

TEST(ZipArchive, MemberWithWrongCrcIsReadAsAFaultOfItsOwn) {
  const Bytes archive = with_member([](HandMember& m) { m.crc = 0x12345678; });
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  auto read = rom::read_zip_member(archive, directory.value().members[1], NoInflater{});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().problem, ZipProblem::kCrc);
  EXPECT_EQ(read.error().expected, 0x12345678u);
  EXPECT_EQ(read.error().value, rom::crc32(text_bytes("ten b")));
  EXPECT_EQ(rom::describe(read.error()), "dun-10b.bin: CRC32 " +
                                             rom::crc32_hex(rom::crc32(text_bytes("ten b"))) +
                                             ", the directory says 12345678");
  EXPECT_TRUE(rom::read_zip_member(archive, directory.value().members[0], NoInflater{}));
}

TEST(ZipArchive, DeflatedMemberTheInflaterRefusesIsCorrupt) {
  const Bytes archive = with_member([](HandMember& m) {
    m.method = 8;
    m.size = 100;
  });
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  auto read = rom::read_zip_member(archive, directory.value().members[1], NoInflater{});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().problem, ZipProblem::kCorrupt);
}

rom::ZipOutputMember copied(std::size_t i) {
  return {i, std::nullopt, {}};
}

TEST(ZipArchive, AllMembersCopiedInOrderGiveTheArchiveBack) {
  const Bytes archive = three_chips().bytes();
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  const rom::ZipOutputMember all[] = {copied(0), copied(1), copied(2)};
  EXPECT_EQ(rom::write_zip(archive, directory.value(), all), archive);
}

TEST(ZipArchive, ReplacedMemberIsStoredWithItsNameTimeExtraAndComment) {
  HandArchive hand = three_chips();
  hand.members[1].flags = 8;   // written later with a descriptor; the new one has none
  hand.members[2].method = 8;  // never read here: copied as it was
  hand.members[2].size = 99;
  const Bytes archive = hand.bytes();
  auto directory = rom::read_zip_directory(archive);
  ASSERT_TRUE(directory);
  const rom::ZipOutputMember out[] = {
      copied(0), {1, Bytes(64, 0x5A), {}}, copied(2), {std::nullopt, Bytes(16, 3), "dun-5a.bin"}};
  const Bytes written = rom::write_zip(archive, directory.value(), out);

  auto reread = rom::read_zip_directory(written);
  ASSERT_TRUE(reread) << rom::describe(reread.error());
  const auto& members = reread.value().members;
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[1].name, "dun-10b.bin");
  EXPECT_EQ(members[1].method, 0);
  EXPECT_EQ(members[1].flags & 8, 0);
  EXPECT_EQ(members[1].time, hand.members[1].time);
  EXPECT_EQ(member_bytes(written, reread.value(), 1), Bytes(64, 0x5A));
  EXPECT_EQ(members[3].name, "dun-5a.bin");
  EXPECT_EQ(members[3].date, hand.members[0].date);
  EXPECT_EQ(member_bytes(written, reread.value(), 3), Bytes(16, 3));
  // The copied deflated member keeps its bytes; the replaced one its extra field and comment.
  const auto& old = directory.value().members[2];
  EXPECT_TRUE(std::equal(archive.begin() + static_cast<std::ptrdiff_t>(old.local_offset),
                         archive.begin() + static_cast<std::ptrdiff_t>(old.record_end),
                         written.begin() + static_cast<std::ptrdiff_t>(members[2].local_offset)));
  const std::string tail(written.end() - 11, written.end());
  EXPECT_EQ(tail, "set comment");
  const std::string central(
      written.begin() + static_cast<std::ptrdiff_t>(members[1].central_offset),
      written.begin() +
          static_cast<std::ptrdiff_t>(members[1].central_offset + members[1].central_size));
  EXPECT_NE(central.find("second"), std::string::npos);
  EXPECT_NE(central.find("UT"), std::string::npos);
}

TEST(ZipArchive, ArchiveWrittenFromNothingHoldsTheAddedMembers) {
  const rom::ZipDirectory none;
  const rom::ZipOutputMember out[] = {{std::nullopt, Bytes(5, 1), "10a"},
                                      {std::nullopt, Bytes(6, 2), "\xC3\xBC-10b"}};
  const Bytes written = rom::write_zip({}, none, out);
  auto reread = rom::read_zip_directory(written);
  ASSERT_TRUE(reread);
  ASSERT_EQ(reread.value().members.size(), 2u);
  EXPECT_EQ(reread.value().members[1].name, "\xC3\xBC-10b");
  EXPECT_EQ(reread.value().members[1].flags, 0x0800);
  EXPECT_EQ(reread.value().members[0].date, 0x21);
  EXPECT_EQ(member_bytes(written, reread.value(), 1), Bytes(6, 2));
}

}  // namespace
