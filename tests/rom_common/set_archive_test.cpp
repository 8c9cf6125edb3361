#include "rom_common/set_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rom_common/set_chips.h"
#include "tests/rom_common/zip_builder.h"

namespace {

using rom::Bytes;
using rom::Chip;
using rom::RoleReason;
using rom_common_test::chips;
using rom_common_test::HandArchive;
using rom_common_test::noise;
using Why = rom::SetRefusal::Why;

class NoInflater final : public rom::Inflater {
 public:
  std::optional<rom::Bytes> inflate(std::span<const std::uint8_t>, std::size_t) const override {
    return std::nullopt;
  }
};

struct Member {
  std::string name;
  const Bytes* bytes;
  std::optional<Chip> said = std::nullopt;
};

std::vector<rom::BagFile> bag(const std::vector<Member>& members) {
  std::vector<rom::BagFile> out;
  for (const Member& m : members)
    out.push_back({{m.name, *m.bytes}, m.said});
  return out;
}

struct Taken {
  Chip role;
  std::size_t file;
  RoleReason why;
  bool operator==(const Taken&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Taken& t) {
  return out << rom::chip_label(t.role) << "=" << t.file << "/" << static_cast<int>(t.why);
}

TEST(OpenSetMembers, TakesEachRoleSayingHow) {
  const auto& c = chips();
  const Bytes sound = noise(16384, 7), graphics = noise(32768, 8), text(40, 'x');
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::vector<Taken> taken;
  };
  const Case cases[] = {
      {"names among others",
       {{"readme.txt", &text}, {"dun.10b", &c.b10}, {"snd-1c.bin", &sound}, {"dun.10a", &c.a10}},
       {{Chip::k10A, 3, RoleReason::kNamed}, {Chip::k10B, 1, RoleReason::kNamed}}},
      {"one named, its partner by content among chips of its size",
       {{"prog-10a.bin", &c.a10}, {"snd.bin", &sound}, {"unknown.bin", &c.b10}},
       {{Chip::k10A, 0, RoleReason::kNamed}, {Chip::k10B, 2, RoleReason::kContent}}},
      {"no names: the pair that reads",
       {{"a.bin", &sound}, {"b.bin", &c.b10}, {"c.bin", &c.a10}},
       {{Chip::k10A, 2, RoleReason::kContent}, {Chip::k10B, 1, RoleReason::kContent}}},
      {"15a is not 5A, and a name of the wrong size tells nothing",
       {{"x-15a", &c.slot_a10}, {"10b", &c.slot_b10}, {"5a", &sound}, {"m1", &c.a5}, {"m2", &c.b5}},
       {{Chip::k10A, 0, RoleReason::kContent},
        {Chip::k10B, 1, RoleReason::kNamed},
        {Chip::k5A, 3, RoleReason::kContent},
        {Chip::k5B, 4, RoleReason::kContent}}},
      {"said beats the name",
       {{"10a", &c.b10, Chip::k10B}, {"x", &c.a10, Chip::k10A}},
       {{Chip::k10A, 1, RoleReason::kSaid}, {Chip::k10B, 0, RoleReason::kSaid}}},
      {"hero chips by name, and the one left of a size",
       {{"10a", &c.a10}, {"10b", &c.b10}, {"6a.rom", &c.a6}, {"other", &c.b6}},
       {{Chip::k10A, 0, RoleReason::kNamed},
        {Chip::k10B, 1, RoleReason::kNamed},
        {Chip::k6A, 2, RoleReason::kNamed},
        {Chip::k6B, 3, RoleReason::kPartner}}},
      {"hero chips cannot be told: the set without them",
       {{"10a", &c.a10}, {"10b", &c.b10}, {"g1", &c.a6}, {"g2", &c.b6}, {"g3", &graphics}},
       {{Chip::k10A, 0, RoleReason::kNamed}, {Chip::k10B, 1, RoleReason::kNamed}}},
  };
  for (const Case& k : cases) {
    const auto files = bag(k.members);
    auto opened = rom::open_set_members(files);
    ASSERT_TRUE(opened) << k.what << ": " << rom::set_refusal_text(opened.error());
    std::vector<Taken> taken;
    for (const auto& choice : opened.value().choices)
      taken.push_back({choice.role, choice.file, choice.why});
    EXPECT_EQ(taken, k.taken) << k.what;
  }
}

TEST(OpenSetMembers, TheSetIsTheChipsTaken) {
  const auto& c = chips();
  const Bytes sound = noise(16384, 7);
  const auto files =
      bag({{"s", &sound}, {"b", &c.slot_b10}, {"5B", &c.b5}, {"a", &c.slot_a10}, {"5A", &c.a5}});
  auto opened = rom::open_set_members(files);
  ASSERT_TRUE(opened);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_TRUE(opened.value().set.maze(n).clean()) << n;
    EXPECT_TRUE(opened.value().set.maze(n).place.in_maze_pair) << n;
  }
  EXPECT_TRUE(opened.value().set.mazes());
}

TEST(OpenSetMembers, RefusesListingTheCandidates) {
  const auto& c = chips();
  const Bytes s1 = noise(16384, 1), s2 = noise(16384, 2);
  struct Case {
    const char* what;
    std::vector<Member> members;
    Why why;
    Chip role;
    std::vector<std::string> candidates;
    std::string words;
  };
  const Case cases[] = {
      {"two named 10A",
       {{"a-10a", &c.a10}, {"b-10A.bin", &s1}, {"10b", &c.b10}},
       Why::kAmbiguous,
       Chip::k10A,
       {"a-10a", "b-10A.bin"},
       "a-10a and b-10A.bin could each be 10A"},
      {"two said 10B",
       {{"x", &c.a10, Chip::k10B}, {"y", &c.b10, Chip::k10B}},
       Why::kAmbiguous,
       Chip::k10B,
       {"x", "y"},
       "x and y could each be 10B"},
      {"no program chips", {{"readme", &c.a5}}, Why::kMissing, Chip::k10A, {}, "no file is 10A"},
      {"a named 10A whose partner nothing tells",
       {{"10a", &c.a10}, {"s1", &s1}, {"s2", &s2}},
       Why::kMissing,
       Chip::k10B,
       {"s1", "s2"},
       "no file is 10B (those of its size: s1, s2)"},
      {"two pairs that read",
       {{"p", &c.a10}, {"q", &c.b10}, {"r", &c.slot_a10}, {"t", &c.slot_b10}},
       Why::kAmbiguous,
       Chip::k10A,
       {},
       "could each be 10A"},
  };
  for (const Case& k : cases) {
    const auto files = bag(k.members);
    auto opened = rom::open_set_members(files);
    ASSERT_FALSE(opened) << k.what;
    EXPECT_EQ(opened.error().why, k.why) << k.what;
    EXPECT_EQ(opened.error().role, k.role) << k.what;
    if (!k.candidates.empty()) {
      EXPECT_EQ(opened.error().files, k.candidates) << k.what;
    }
    const std::string words = rom::set_refusal_text(opened.error());
    EXPECT_NE(words.find(k.words), std::string::npos) << k.what << ": " << words;
  }
}

TEST(MemberNameFor, FollowsTheTenAMembersPattern) {
  EXPECT_EQ(rom::member_name_for("dun-10a.bin", Chip::k5A), "dun-5a.bin");
  EXPECT_EQ(rom::member_name_for("DUN.10A", Chip::k5B), "DUN.5B");
  EXPECT_EQ(rom::member_name_for("sets/x10a_prog", Chip::k5B), "sets/x5b_prog");
  EXPECT_EQ(rom::member_name_for("program.bin", Chip::k5A), "5a.bin");
}

HandArchive chip_archive() {
  const auto& c = chips();
  HandArchive hand;
  hand.members = {{"readme.txt", rom_common_test::text_bytes("a set")},
                  {"dun-10a.bin", c.a10},
                  {"dun-10b.bin", c.b10}};
  return hand;
}

TEST(OpenArchiveSet, OpensTheSetAndWritesChangedChipsBack) {
  const Bytes archive = chip_archive().bytes();
  auto set = rom::open_archive_set(archive, NoInflater{});
  ASSERT_TRUE(set) << rom::archive_refusal_text(set.error());
  EXPECT_EQ(set.value().member_of[0], 1u);
  EXPECT_EQ(set.value().member_of[1], 2u);
  EXPECT_FALSE(set.value().member_of[2]);
  // Nothing changed: the archive as it was; a changed 10B and added 5A/5B: in place and after.
  const auto& c = chips();
  const rom::ChipChange same[] = {{Chip::k10A, c.a10}, {Chip::k10B, c.b10}};
  EXPECT_EQ(rom::write_archive_set(archive, set.value(), same), archive);
  const rom::ChipChange changed[] = {
      {Chip::k10A, c.a10}, {Chip::k10B, c.slot_b10}, {Chip::k5A, c.a5}, {Chip::k5B, c.b5}};
  const Bytes written = rom::write_archive_set(archive, set.value(), changed);
  auto reread = rom::read_zip_directory(written);
  ASSERT_TRUE(reread);
  std::vector<std::string> names;
  for (const auto& m : reread.value().members)
    names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "dun-10a.bin", "dun-10b.bin",
                                             "dun-5a.bin", "dun-5b.bin"}));
  EXPECT_EQ(rom::read_zip_member(written, reread.value().members[2], NoInflater{}).value(),
            c.slot_b10);
  // The archive's first two members' records are the old ones, byte for byte.
  const std::size_t kept = set.value().directory.members[2].local_offset;
  EXPECT_TRUE(std::equal(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(kept),
                         written.begin()));
}

TEST(OpenArchiveSet, ChoosesAsToldAndRefusesWhatCannotBeRead) {
  const auto& c = chips();
  HandArchive swapped = chip_archive();
  swapped.members[1].data = c.b10;
  swapped.members[2].data = c.a10;
  const Bytes archive = swapped.bytes();
  const rom::RoleSaid said[] = {{Chip::k10A, "dun-10b.bin"}, {Chip::k10B, "dun-10a.bin"}};
  auto set = rom::open_archive_set(archive, NoInflater{}, said);
  ASSERT_TRUE(set);
  EXPECT_EQ(set.value().member_of[0], 2u);
  EXPECT_EQ(set.value().opened.choices[0].why, RoleReason::kSaid);
  EXPECT_FALSE(set.value().opened.warning);

  const rom::RoleSaid nobody[] = {{Chip::k10A, "prog.bin"}};
  auto unknown = rom::open_archive_set(archive, NoInflater{}, nobody);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(rom::archive_refusal_text(unknown.error()), "no member is named prog.bin");

  HandArchive damaged_readme = chip_archive();
  damaged_readme.members[0].crc = 1;
  auto with_note = rom::open_archive_set(damaged_readme.bytes(), NoInflater{});
  ASSERT_TRUE(with_note);
  ASSERT_EQ(with_note.value().damaged.size(), 1u);
  EXPECT_EQ(with_note.value().damaged[0].member, "readme.txt");

  HandArchive damaged_chip = chip_archive();
  damaged_chip.members[2].crc = 1;
  auto refused = rom::open_archive_set(damaged_chip.bytes(), NoInflater{});
  ASSERT_FALSE(refused);
  ASSERT_TRUE(refused.error().zip);
  EXPECT_EQ(refused.error().zip->problem, rom::ZipProblem::kCrc);
  EXPECT_EQ(refused.error().zip->member, "dun-10b.bin");
}

}  // namespace
