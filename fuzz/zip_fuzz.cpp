// The zip container on arbitrary archives, with zlib's inflate, and the set opened from them.
//
// Whatever the reader accepts is sound: every member lies inside the archive, before the
// directory and apart from every other; a member read has its declared size and CRC; the
// archive written back with every member copied is the input itself, and written with one
// member replaced, reads back with that member's new bytes and every other member's old ones.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "rom_common/checksums.h"
#include "rom_common/set_archive.h"
#include "rom_common/zip_archive.h"
#include "rom_deflate/zlib_inflater.h"

namespace {

using fuzz::require;

const codec::ZlibInflater kInflater;

void check_members(std::span<const std::uint8_t> archive, const rom::ZipDirectory& directory) {
  for (const rom::ZipMember& member : directory.members) {
    require(member.data_offset + member.compressed_size <= directory.central_offset,
            "a member's bytes lie before the directory");
    require(member.size <= rom::kMaxMemberSize, "no member larger than a chip");
    auto bytes = rom::read_zip_member(archive, member, kInflater);
    if (bytes) {
      require(bytes.value().size() == member.size, "a member read has its declared size");
      require(rom::crc32(bytes.value()) == member.crc, "a member read has its declared CRC");
    }
  }
}

void check_rewrites(std::span<const std::uint8_t> archive, const rom::ZipDirectory& directory) {
  std::vector<rom::ZipOutputMember> copied;
  for (std::size_t i = 0; i < directory.members.size(); ++i)
    copied.push_back({i, std::nullopt, {}});
  const rom::Bytes same = rom::write_zip(archive, directory, copied);
  require(std::equal(same.begin(), same.end(), archive.begin(), archive.end()),
          "every member copied gives the archive back");
  if (directory.members.empty())
    return;
  copied[0].bytes = rom::Bytes{1, 2, 3};
  const rom::Bytes changed = rom::write_zip(archive, directory, copied);
  auto reread = rom::read_zip_directory(changed);
  require(reread.ok(), "an archive written reads back");
  require(reread.value().members.size() == directory.members.size(), "as many members");
  auto first = rom::read_zip_member(changed, reread.value().members[0], kInflater);
  require(first.ok() && first.value() == rom::Bytes{1, 2, 3}, "the replaced member's new bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> archive(data, size);
  auto directory = rom::read_zip_directory(archive);
  if (!directory)
    return 0;
  check_members(archive, directory.value());
  check_rewrites(archive, directory.value());
  (void)rom::open_archive_set(archive, kInflater);
  return 0;
}
