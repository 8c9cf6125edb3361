// Zip archives of chip images, as emulator users keep a set: reading the container (local
// headers, the central directory, data descriptors, names in UTF-8 or the legacy code page) and
// writing a new one in which every member that did not change is copied as it was.
//
// The container is all here; the raw deflate of a member is not, since the page and the
// programs each have their own codec: a caller passes an Inflater. Stored (method 0) and
// deflated (method 8) members are read; other methods, encryption, zip64 and archives split over
// several files are refused. Every offset and size is checked against the archive before a byte
// is read, so no input makes the reader look outside it or allocate more than a chip's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom_common/bytes.h"
#include "rom_common/result.h"

namespace rom {

// The largest archive read, and the largest member: the largest chip of a set.
inline constexpr std::size_t kMaxArchiveSize = 64u << 20;
inline constexpr std::size_t kMaxMemberSize = 32768;

// Whether bytes are a zip archive: a local header or an empty archive's end record first.
bool is_zip(std::span<const std::uint8_t> bytes);

struct ZipMember {
  std::string name;  // UTF-8 (a legacy code page name is converted), as shown and matched
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint16_t time = 0;    // MS-DOS time and date, as stored
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::size_t local_offset = 0;  // where its local header starts
  std::size_t data_offset = 0;   // where its compressed bytes start
  std::size_t record_end = 0;    // past its data and its data descriptor, if any
  std::size_t central_offset = 0;
  std::size_t central_size = 0;  // its central directory entry, name, extra field and comment
};

struct ZipDirectory {
  std::vector<ZipMember> members;  // in the order of the central directory
  std::size_t central_offset = 0;
  std::size_t central_end = 0;  // where the end record starts
};

enum class ZipProblem {
  kTooLarge,        // the archive has `value` bytes, more than kMaxArchiveSize
  kNotZip,          // no end record of a central directory
  kSplit,           // the archive is one part of several
  kZip64,           // zip64 records or sizes
  kTruncated,       // the central directory (or `member`'s entry) runs past the archive's end
  kEncrypted,       // `member` is encrypted
  kMethod,          // `member` is compressed with method `value`
  kBadName,         // `member` has ".." in its path or is an absolute path
  kDuplicate,       // two members are named `member`
  kLocalMismatch,   // `member`'s local header disagrees with the central directory
  kOverlap,         // `member`'s bytes overlap another member's or the directory
  kMemberTooLarge,  // `member` declares or holds `value` bytes, more than kMaxMemberSize
  kCorrupt,         // `member`'s compressed bytes do not inflate to its declared size
  kCrc,             // `member`'s bytes have CRC `value`, not the `expected` of the directory
};

struct ZipFailure {
  ZipProblem problem = ZipProblem::kNotZip;
  std::string member;
  std::uint64_t value = 0;
  std::uint64_t expected = 0;
};

// "10a.bin: CRC32 0badf00d, the directory says 12345678", "not a zip archive (no central
// directory)", and so on: the member first where there is one.
std::string describe(const ZipFailure& failure);

// The name of a compression method: "bzip2" for 12, "method 17" for one without a name.
std::string zip_method_name(std::uint16_t method);

// Reads and checks the directory of an archive: its records, each member's local header, its
// name, its method, its declared sizes and where its bytes lie; reads no member's data.
Result<ZipDirectory, ZipFailure> read_zip_directory(std::span<const std::uint8_t> archive);

// The raw deflate of the page or the programs. Gives exactly `size` bytes, or nothing when the
// data are not a deflate stream or inflate to another size (never more than size + 1 bytes
// are made, so a member that inflates to far more than it declares costs nothing).
class Inflater {
 public:
  virtual ~Inflater() = default;
  virtual std::optional<Bytes> inflate(std::span<const std::uint8_t> deflated,
                                       std::size_t size) const = 0;
};

// A member's bytes, checked against its declared size and CRC.
Result<Bytes, ZipFailure> read_zip_member(std::span<const std::uint8_t> archive,
                                          const ZipMember& member, const Inflater& inflater);

// A member of a new archive: one of the old archive's, copied as it was, or new bytes stored.
struct ZipOutputMember {
  std::optional<std::size_t> from;  // the old member copied as it was, when `bytes` is empty
  std::optional<Bytes> bytes;       // new bytes, stored: they replace `from`'s, or are added
  std::string name;                 // an added member's name (a replaced one keeps its own)
};

// A new archive: the members in the order given, each copied (its local record byte for byte,
// its directory entry with its new offset), replaced (stored, with its new size and CRC; its
// name, time, attributes, extra fields and comment kept) or added (stored, with the time of the
// first member given, or 1980-01-01 in an empty archive); then the old archive's comment.
// An old archive whose members are all copied in their order, with nothing between them, is
// given back byte for byte.
Bytes write_zip(std::span<const std::uint8_t> archive, const ZipDirectory& directory,
                std::span<const ZipOutputMember> members);

}  // namespace rom
