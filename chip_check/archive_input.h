// ROM sets and files from zip archives on the command line: SET.zip in place of a set's images,
// SET.zip:MEMBER in place of a file, --as ROLE=MEMBER to choose a member for a role.
#pragma once

#include <optional>
#include <string>

#include "chip_check/run.h"
#include "rom_common/set_archive.h"

namespace chip_check {

// Whether `path` names a zip archive, by its first bytes; standard input is never one here.
bool names_archive(const std::string& path);

struct ArchiveInput {
  std::string name;  // as given
  rom::Bytes bytes;
  rom::ArchiveSet set;
};

// Opens the set of an archive with the roles --as says, and says on standard error which member
// took each role and why, and which members do not read (those the set needs end the run).
// Ends the run with kExitBadInput when the archive gives no set (naming the candidates, and
// --as, when a role is unclear), with kExitUsage for an --as that is no ROLE=MEMBER.
ArchiveInput read_archive_set(Run& run, const std::string& path, const Options& options);

// An archive read for one member: its bytes and directory, to write it back with the member
// changed.
struct ArchiveMember {
  std::string path;
  rom::Bytes archive;
  rom::ZipDirectory directory;
  std::size_t member = 0;
};

// A file named on the command line, or ARCHIVE:MEMBER for a member of a zip archive (when the
// part before the last colon names one and the whole name does not).
struct FileInput {
  rom::Bytes bytes;
  std::string shown;  // "SET.zip:10a.bin", or the name as input_name gives it
  std::optional<ArchiveMember> archive;
};

// Reads the file or the member; ends the run with kExitBadInput when it cannot.
FileInput read_file_or_member(Run& run, const std::string& given);

// Reads an archive and the member whose directory CRC is `crc` (the only one); ends the run with
// kExitBadInput when it cannot, or when no member or several have that CRC.
FileInput read_member_by_crc(Run& run, const std::string& path, std::uint32_t crc);

// The archive with the member replaced by `bytes` (stored), every other member as it was.
rom::Bytes archive_with(const ArchiveMember& archive, const rom::Bytes& bytes);

}  // namespace chip_check
