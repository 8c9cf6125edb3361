/*
 * Turns command-line names into ROM sets or single files, looking inside zip archives where the
 * names call for it. For a whole set, the --as words are parsed into role choices, the archive is
 * opened with them, and warnings go out through the Run. For a single file, the archive's
 * directory is read first, a member is picked by name or by CRC, and only then is that member
 * inflated. The archive's bytes and directory travel with the result, so archive_with can later
 * write the archive back with that one member replaced. Failures end in run.fail or run.usage, and
 * the code after those calls relies on their not returning.
 */
#include "chip_check/archive_input.h"

#include <algorithm>
#include <cctype>

#include "chip_check/chip_check.h"
#include "rom_common/checksums.h"
#include "rom_deflate/zlib_inflater.h"
#include "rom_files/file_io.h"

namespace chip_check {

namespace {

const codec::ZlibInflater kInflater;

// Matches without regard to case, so "10a" finds the role labelled 10A; a label of none of the six
// chips gives nullopt.
std::optional<rom::Chip> role_named(std::string label) {
  // The cast to unsigned char matters: toupper on a negative char is undefined.
  std::transform(label.begin(), label.end(), label.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  for (int chip = 0; chip < 6; ++chip) {
    if (rom::chip_label(static_cast<rom::Chip>(chip)) == label)
      return static_cast<rom::Chip>(chip);
  }
  return std::nullopt;
}

std::vector<rom::RoleSaid> roles_said(Run& run, const Options& options) {
  std::vector<rom::RoleSaid> said;
  for (const std::string& word : options.roles_said) {
    // Splits at the first '=', so a member name may itself contain one: "5a=x=y.bin" gives role 5A
    // and member "x=y.bin". With no '=' the whole word is tried as a role.
    const std::size_t equals = word.find('=');
    const auto role = role_named(word.substr(0, std::min(equals, word.size())));
    // The npos test must come first, because npos + 1 wraps to 0. The last test refuses an empty
    // member name, as in "10A=".
    if (equals == std::string::npos || !role || equals + 1 == word.size())
      run.usage("", "--as takes ROLE=MEMBER (ROLE 10A, 10B, 5A, 5B, 6A or 6B), not '" + word + "'");
    said.push_back({*role, word.substr(equals + 1)});
  }
  return said;
}

// The words of a refusal whose remedy is a choice the user makes.
std::string archive_remedy(const rom::ArchiveRefusal& refusal) {
  using Why = rom::SetRefusal::Why;
  if (refusal.zip || refusal.unknown_member)
    return "";
  // Only an ambiguous or missing role can be settled by naming a member, so only these get the
  // --as hint.
  if (refusal.set.why == Why::kAmbiguous || refusal.set.why == Why::kMissing)
    return "; choose with --as " + std::string(rom::chip_label(refusal.set.role)) + "=MEMBER";
  return "";
}

ArchiveInput open_archive(Run& run, const std::string& path, rom::Bytes bytes,
                          const std::vector<rom::RoleSaid>& said, bool tell) {
  auto opened = rom::open_archive_set(bytes, kInflater, said);
  if (!opened) {
    run.fail(kExitBadInput, path + ": " + rom::archive_refusal_text(opened.error()) +
                                archive_remedy(opened.error()));
  }
  ArchiveInput input{path, std::move(bytes), std::move(opened).value()};
  for (const rom::ZipFailure& damaged : input.set.damaged) {
    run.complain(path + ": " + rom::describe(damaged) +
                 "; no chip of the set, so it is left out, and copied as it was into an "
                 "archive written from this one");
  }
  if (tell) {
    std::string roles;
    for (const rom::RoleChoice& choice : input.set.opened.choices) {
      roles += (roles.empty() ? "" : ", ") +
               rom::role_choice_text(choice, input.set.directory.members[choice.file].name);
    }
    run.complain(path + ": " + roles);
  }
  if (input.set.opened.warning)
    run.complain(*input.set.opened.warning);
  return input;
}

}  // namespace

bool names_archive(const std::string& path) {
  if (path == kStandardStream)
    return false;
  // Four bytes are enough to decide, so a large file is not read whole. A file that is shorter or
  // cannot be read counts as no archive.
  auto prefix = files::read_prefix(path, 4);
  return prefix && prefix.value().present == 4 && rom::is_zip(prefix.value().bytes);
}

ArchiveInput read_archive_set(Run& run, const std::string& path, const Options& options) {
  // Parsed before the archive is read, so a malformed --as ends the run first.
  const auto said = roles_said(run, options);
  return open_archive(run, path, run.read(path), said, true);
}

namespace {

// The member index 0 is only a placeholder; callers set it before passing the archive to
// member_input.
ArchiveMember read_directory(Run& run, const std::string& path) {
  rom::Bytes bytes = run.read(path);
  auto directory = rom::read_zip_directory(bytes);
  if (!directory)
    run.fail(kExitBadInput, path + ": " + rom::describe(directory.error()));
  return {path, std::move(bytes), std::move(directory).value(), 0};
}

FileInput member_input(Run& run, ArchiveMember archive) {
  const rom::ZipMember& member = archive.directory.members[archive.member];
  auto read = rom::read_zip_member(archive.archive, member, kInflater);
  if (!read)
    run.fail(kExitBadInput, archive.path + ": " + rom::describe(read.error()));
  // Built before the return, which moves the archive away.
  std::string shown = archive.path + ":" + member.name;
  return {std::move(read).value(), std::move(shown), std::move(archive)};
}

}  // namespace

FileInput read_file_or_member(Run& run, const std::string& given) {
  // The last colon divides archive from member, so "a:b.zip:10A.bin" means member "10A.bin" of
  // "a:b.zip". If the whole name is itself an archive, it is read as a plain file.
  const std::size_t colon = given.rfind(':');
  if (colon == std::string::npos || colon == 0 || names_archive(given) ||
      !names_archive(given.substr(0, colon))) {
    return {run.read(given), input_name(given), std::nullopt};
  }
  ArchiveMember archive = read_directory(run, given.substr(0, colon));
  const std::string name = given.substr(colon + 1);
  const auto& members = archive.directory.members;
  // The name must match exactly, case included; among duplicates the first in directory order is
  // taken.
  const auto found = std::find_if(members.begin(), members.end(),
                                  [&](const rom::ZipMember& m) { return m.name == name; });
  if (found == members.end())
    run.fail(kExitBadInput, archive.path + ": no member is named " + name);
  archive.member = static_cast<std::size_t>(found - members.begin());
  return member_input(run, std::move(archive));
}

FileInput read_member_by_crc(Run& run, const std::string& path, std::uint32_t crc) {
  ArchiveMember archive = read_directory(run, path);
  std::vector<std::size_t> matching;
  std::string names;
  for (std::size_t i = 0; i < archive.directory.members.size(); ++i) {
    // Compares the CRC recorded in the directory, so no member is inflated until exactly one is
    // chosen.
    if (archive.directory.members[i].crc == crc) {
      matching.push_back(i);
      names += (names.empty() ? "" : ", ") + archive.directory.members[i].name;
    }
  }
  if (matching.empty()) {
    run.fail(kExitPatchRefused, path + ": no member has the CRC32 " + rom::crc32_hex(crc) +
                                    " of the patch's original; nothing written");
  }
  if (matching.size() > 1) {
    run.fail(kExitBadInput, path + ": " + names + " all have the CRC32 " + rom::crc32_hex(crc) +
                                " of the patch's original; name one as " + path +
                                ":MEMBER; nothing written");
  }
  archive.member = matching[0];
  return member_input(run, std::move(archive));
}

rom::Bytes archive_with(const ArchiveMember& archive, const rom::Bytes& bytes) {
  std::vector<rom::ZipOutputMember> members;
  // Each entry refers to an existing member by its index, in directory order; only the chosen one
  // is then given new bytes.
  for (std::size_t i = 0; i < archive.directory.members.size(); ++i)
    members.push_back({i, std::nullopt, {}});
  members[archive.member].bytes = bytes;
  return rom::write_zip(archive.archive, archive.directory, members);
}

}  // namespace chip_check
