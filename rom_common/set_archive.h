// A ROM set opened from a zip archive of chip images, as emulator users keep one: the archive's
// members are a bag for open_set_members, and the archive is written back with the changed
// chips in their members' places.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rom_common/set_open.h"
#include "rom_common/zip_archive.h"

namespace rom {

// The user's choice of a member for a role: "10A=dump/prog.bin".
struct RoleSaid {
  Chip role;
  std::string member;
};

struct ArchiveSet {
  ZipDirectory directory;
  std::vector<Bytes> members;       // each member's bytes, empty for a damaged one
  std::vector<ZipFailure> damaged;  // members no role needs whose bytes do not read; kept as
                                    // they were when the archive is written back
  OpenedSet opened;                 // its choices index `members`
  // The member of each role (10A, 10B, 5A, 5B, 6A, 6B), if any took it.
  std::array<std::optional<std::size_t>, 6> member_of{};
};

// Why an archive gives no set: the archive's fault, or the set's.
struct ArchiveRefusal {
  std::optional<ZipFailure> zip;
  SetRefusal set;
  std::optional<std::string> unknown_member;  // a role said for a member the archive lacks
};

std::string archive_refusal_text(const ArchiveRefusal& refusal);

// Reads every member and opens the set from them. A damaged member is a refusal when a role was
// said for it or its name is a role, and otherwise a note.
Result<ArchiveSet, ArchiveRefusal> open_archive_set(std::span<const std::uint8_t> archive,
                                                    const Inflater& inflater,
                                                    std::span<const RoleSaid> said = {});

// The chips a pack made, by role: new bytes for a member, or for a role the archive lacks.
struct ChipChange {
  Chip role;
  Bytes bytes;
};

// The archive with each changed chip in its member's place (stored), a chip of a role no member
// had added after the others, named after the 10A member: its name with the role in place of
// "10A" (in the case the name has it), or "5a.bin" where the 10A member has no such token.
// With no change, the archive as it was.
Bytes write_archive_set(std::span<const std::uint8_t> archive, const ArchiveSet& set,
                        std::span<const ChipChange> changes);

// The name an added chip takes after the 10A member's name: "dun-10a.bin" gives "dun-5a.bin".
std::string member_name_for(std::string_view ten_a_name, Chip role);

}  // namespace rom
