/*
 * Opens a ROM set from a zip archive held in memory and builds the archive again with changed
 * chips. Opening goes from the directory to the roles the user said, then to each member's bytes,
 * then to a bag of the readable members for open_set_members, whose file indices are finally
 * turned back into member indices. Writing relies on those indices, since the output list, the
 * directory and `members` count the archive's members in the same order.
 */
#include "rom_common/set_archive.h"

#include <algorithm>
#include <cctype>

namespace rom {

namespace {

// Compares names exactly, case included; where two members share a name, the first is found.
std::optional<std::size_t> member_index(const ZipDirectory& directory, std::string_view name) {
  for (std::size_t i = 0; i < directory.members.size(); ++i) {
    if (directory.members[i].name == name)
      return i;
  }
  return std::nullopt;
}

// Where a chip's role is spelled in a name, as chip_named finds it: its start and length.
std::optional<std::pair<std::size_t, std::size_t>> role_token(std::string_view name, Chip role) {
  const std::string_view label = chip_label(role);
  for (std::size_t at = 0; at + label.size() <= name.size(); ++at) {
    bool same = true;
    for (std::size_t k = 0; k < label.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(name[at + k])) == label[k];
    // A digit before the label makes it part of a longer number, so "110a" holds no 10A, while a
    // letter may stand there, as in "dun10a".
    const bool alone_before = at == 0 || !std::isdigit(static_cast<unsigned char>(name[at - 1]));
    const std::size_t end = at + label.size();
    const bool alone_after =
        end == name.size() || !std::isalnum(static_cast<unsigned char>(name[end]));
    if (same && alone_before && alone_after)
      return std::pair{at, label.size()};
  }
  return std::nullopt;
}

}  // namespace

std::string member_name_for(std::string_view ten_a_name, Chip role) {
  std::string label(chip_label(role));
  const auto token = role_token(ten_a_name, Chip::k10A);
  if (!token) {
    std::transform(label.begin(), label.end(), label.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return label + ".bin";
  }
  // The 10A label is two digits and a letter, so the letter that shows the case is at offset 2: in
  // "dun-10a.bin" the token starts at 4 and the character at 6 is 'a'.
  const bool lower = std::islower(static_cast<unsigned char>(ten_a_name[token->first + 2])) != 0;
  if (lower) {
    std::transform(label.begin(), label.end(), label.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
  }
  std::string name(ten_a_name);
  return name.replace(token->first, token->second, label);
}

std::string archive_refusal_text(const ArchiveRefusal& refusal) {
  if (refusal.zip)
    return describe(*refusal.zip);
  if (refusal.unknown_member)
    return "no member is named " + *refusal.unknown_member;
  return set_refusal_text(refusal.set);
}

Result<ArchiveSet, ArchiveRefusal> open_archive_set(std::span<const std::uint8_t> archive,
                                                    const Inflater& inflater,
                                                    std::span<const RoleSaid> said) {
  auto directory = read_zip_directory(archive);
  if (!directory)
    return ArchiveRefusal{directory.error(), {}, {}};
  struct {
    ZipDirectory directory;
    std::vector<Bytes> members;
    std::vector<ZipFailure> damaged;
  } set;
  set.directory = std::move(directory).value();
  // Roles by member index; of two roles said for one member the later stays.
  std::vector<std::optional<Chip>> said_of(set.directory.members.size());
  for (const RoleSaid& one : said) {
    auto index = member_index(set.directory, one.member);
    if (!index)
      return ArchiveRefusal{std::nullopt, {}, one.member};
    said_of[*index] = one.role;
  }
  std::vector<BagFile> bag;
  std::vector<std::size_t> bag_member;
  for (std::size_t i = 0; i < set.directory.members.size(); ++i) {
    const ZipMember& member = set.directory.members[i];
    auto bytes = read_zip_member(archive, member, inflater);
    if (!bytes) {
      // A member that a role was said for, or whose name is a role, has to read. For the others an
      // empty entry keeps `members` in step with the directory.
      if (said_of[i] || chip_named(member.name))
        return ArchiveRefusal{bytes.error(), {}, {}};
      set.damaged.push_back(bytes.error());
      set.members.emplace_back();
      continue;
    }
    set.members.push_back(std::move(bytes).value());
  }
  // The bag is filled once `members` has stopped growing, because its files refer to the bytes
  // held there. An empty entry whose directory size is not 0 is a damaged member and stays out.
  for (std::size_t i = 0; i < set.members.size(); ++i) {
    if (set.members[i].empty() && set.directory.members[i].size != 0)
      continue;
    bag.push_back({{set.directory.members[i].name, set.members[i]}, said_of[i]});
    bag_member.push_back(i);
  }
  auto opened = open_set_members(bag);
  if (!opened)
    return ArchiveRefusal{std::nullopt, std::move(opened).error(), {}};
  ArchiveSet out{std::move(set.directory),
                 std::move(set.members),
                 std::move(set.damaged),
                 std::move(opened).value(),
                 {}};
  // With three members of which the second is damaged, bag files 0 and 1 are members 0 and 2, so a
  // choice of file 1 becomes member 2.
  for (RoleChoice& choice : out.opened.choices) {
    choice.file = bag_member[choice.file];
    out.member_of[static_cast<std::size_t>(choice.role)] = choice.file;
  }
  if (out.opened.hero)
    out.opened.hero =
        std::array{bag_member[(*out.opened.hero)[0]], bag_member[(*out.opened.hero)[1]]};
  return out;
}

Bytes write_archive_set(std::span<const std::uint8_t> archive, const ArchiveSet& set,
                        std::span<const ChipChange> changes) {
  std::vector<ZipOutputMember> out;
  // Entry i stands for member i, and additions go to the end, so out[*member] below keeps meaning
  // that member.
  for (std::size_t i = 0; i < set.directory.members.size(); ++i)
    out.push_back({i, std::nullopt, {}});
  const std::string ten_a =
      set.member_of[0] ? set.directory.members[*set.member_of[0]].name : std::string("10a.bin");
  for (const ChipChange& change : changes) {
    const auto member = set.member_of[static_cast<std::size_t>(change.role)];
    if (member && set.members[*member] == change.bytes)
      continue;  // unchanged: copied as it was
    if (member)
      out[*member].bytes = change.bytes;
    else
      out.push_back({std::nullopt, change.bytes, member_name_for(ten_a, change.role)});
  }
  return write_zip(archive, set.directory, out);
}

}  // namespace rom
