/*
 * Reads a zip archive held in memory, unpacks single members and writes a new archive with members
 * kept, replaced or added. Reading starts at the back: read_end finds the central directory,
 * read_entry and entry_problem check each entry by itself, check_local ties it to its local header
 * and sets data_offset and record_end, and check_layout then compares the members with one
 * another. The first problem met ends the reading as a ZipFailure, which describe puts into words.
 * read_zip_member and write_zip index the archive by the offsets found this way without checking
 * them again, so they need the very bytes the directory was read from.
 */
#include "rom_common/zip_archive.h"

#include <algorithm>
#include <array>
#include <set>

#include "rom_common/checksums.h"

namespace rom {

namespace {

// Signatures as le32 reads them: the bytes 50 4B 03 04 in the archive give 0x04034b50.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
// The fixed parts of the three records. Names, extra fields and comments, whose lengths vary, come
// after them and are added separately.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
// These bits describe how data was deflated, so append_replaced clears them when it stores the new
// bytes plain.
constexpr std::uint16_t kFlagDeflateOptions = 0x0006;
// With this bit the CRC and sizes follow the member's data in a descriptor; check_local then looks
// there and not in the local header.
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodAes = 99;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// The code page of names without the UTF-8 flag, from 0x80 up (below it is ASCII).
constexpr std::array<std::uint16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Does no bounds check: the caller must have made sure that at + 2 bytes exist. The same holds for
// le32 with four bytes.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Widened to 32 unsigned bits before the shift, since a 16-bit value would be promoted to int
  // and a high bit could be shifted into its sign.
  return std::uint32_t{le16(bytes, at)} | std::uint32_t{le16(bytes, at + 2)} << 16;
}

// Overwrites two bytes that must already exist and drops whatever is above the low 16 bits of
// value; append16 makes the room first.
void put16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

void append16(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 2);
  put16(out, out.size() - 2, value);
}

void append32(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, value);
}

// Handles codes up to 0xFFFF, which covers kCp437, whose entries are 16 bits wide. For example
// 0xE9 becomes C3 A9 and 0x2592 becomes E2 96 92.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Gives the name as UTF-8 whichever way it was stored. Flagged names are copied as they stand; in
// others each byte is converted, so 0x82 takes kCp437[2], 0x00E9, and becomes two bytes. The
// result can therefore be longer than the raw name and must not be used to work out offsets in the
// archive.
std::string member_name(std::span<const std::uint8_t> raw, bool utf8) {
  if (utf8) {
    return std::string(raw.begin(), raw.end());
  }
  std::string name;
  for (std::uint8_t byte : raw) {
    append_utf8(name, byte < 0x80 ? byte : kCp437[byte - 0x80]);
  }
  return name;
}

// A name that would leave the folder it is unpacked into: absolute, on a drive, or with "..".
bool escapes(std::string_view name) {
  // An empty name is refused as well, and so is one with a colon in second place, whatever
  // character comes before it.
  if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) {
    return true;
  }
  std::size_t start = 0;
  // Walks the parts between slashes of either kind, so "a\\..\\b" is caught too. Only a part that
  // is exactly ".." counts: "..a" and "a..b" pass. start may equal the size after a trailing
  // slash, where substr still gives an empty part; the next step goes past the size and ends the
  // loop.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) {
      end = name.size();
    }
    if (name.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The extra field is a row of blocks, each a 2-byte id, a 2-byte length and that many bytes of
// data. A block of length 9 moves at on by 13. A length that runs past the end just ends the loop,
// because the four header bytes are bounded before they are read.
bool has_zip64_extra(std::span<const std::uint8_t> extra) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    if (le16(extra, at) == kZip64ExtraId) {
      return true;
    }
    at += 4 + std::size_t{le16(extra, at + 2)};
  }
  return false;
}

// What value and expected hold depends on the problem: a size for kTooLarge and kMemberTooLarge,
// the method number for kMethod, the computed and the recorded CRC for kCrc. describe reads them
// back the same way.
ZipFailure fault(ZipProblem problem, std::string member = {}, std::uint64_t value = 0,
                 std::uint64_t expected = 0) {
  return ZipFailure{problem, std::move(member), value, expected};
}

// find_end fills in only at; the other fields stay zero until read_end has checked them.
struct EndRecord {
  std::size_t at = 0;
  std::size_t entries = 0;
  std::size_t central_size = 0;
  std::size_t central_offset = 0;
};

// The last end record whose comment fits in the archive.
std::optional<EndRecord> find_end(std::span<const std::uint8_t> archive) {
  if (archive.size() < kEndSize) {
    return std::nullopt;
  }
  const std::size_t last = archive.size() - kEndSize;
  // The comment's length is a 16-bit field, so the record can start at most 0xFFFF bytes before
  // the last place where it fits.
  const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  // The test compares before it decrements, so the body sees last down to first, and first may be
  // 0 without the unsigned index wrapping inside the loop.
  for (std::size_t at = last + 1; at-- > first;) {
    // The comment has to fit, which passes over signature bytes that merely occur near the end. It
    // need not reach the end exactly, so bytes after it are let through.
    if (le32(archive, at) == kEndSignature &&
        at + kEndSize + le16(archive, at + 20) <= archive.size()) {
      return EndRecord{at, 0, 0, 0};
    }
  }
  return std::nullopt;
}

Result<EndRecord, ZipFailure> read_end(std::span<const std::uint8_t> archive) {
  auto found = find_end(archive);
  if (!found) {
    return fault(ZipProblem::kNotZip);
  }
  EndRecord end = *found;
  // The zip64 locator is 20 bytes long and stands directly before the end record. The first test
  // keeps the subtraction from wrapping in a short archive.
  if (end.at >= 20 && le32(archive, end.at - 20) == kZip64LocatorSignature) {
    return fault(ZipProblem::kZip64);
  }
  const std::uint16_t disk = le16(archive, end.at + 4);
  const std::uint16_t central_disk = le16(archive, end.at + 6);
  const std::uint16_t on_disk = le16(archive, end.at + 8);
  const std::uint16_t entries = le16(archive, end.at + 10);
  // An archive in one piece has disk number 0 in both fields and as many entries on this disk as
  // in total. A disk number of 0xFFFF is how zip64 marks a value kept elsewhere, so it is reported
  // as that and not as a split archive.
  if (disk != 0 || central_disk != 0 || on_disk != entries) {
    return disk == 0xFFFF ? fault(ZipProblem::kZip64) : fault(ZipProblem::kSplit);
  }
  const std::uint32_t size = le32(archive, end.at + 12);
  const std::uint32_t offset = le32(archive, end.at + 16);
  // All bits set means the real value stands in a zip64 record, so these must not be taken as a
  // count, size or offset.
  if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
    return fault(ZipProblem::kZip64);
  }
  // The directory must end at or before the end record; a gap between the two is allowed.
  if (std::size_t{offset} + size > end.at) {
    return fault(ZipProblem::kTruncated);
  }
  end.entries = entries;
  end.central_size = size;
  end.central_offset = offset;
  return end;
}

// One entry of the central directory at `at`, checked on its own.
Result<ZipMember, ZipFailure> read_entry(std::span<const std::uint8_t> archive, std::size_t at,
                                         std::size_t central_end) {
  // The fixed 46 bytes are bounded before any field is read. The variable lengths are only known
  // afterwards and are bounded by a second test below, before the name and extra field are
  // touched.
  if (at + kCentralSize > central_end || le32(archive, at) != kCentralSignature) {
    return fault(ZipProblem::kTruncated);
  }
  ZipMember member;
  member.flags = le16(archive, at + 8);
  member.method = le16(archive, at + 10);
  member.time = le16(archive, at + 12);
  member.date = le16(archive, at + 14);
  member.crc = le32(archive, at + 16);
  member.compressed_size = le32(archive, at + 20);
  member.size = le32(archive, at + 24);
  const std::size_t name_size = le16(archive, at + 28);
  const std::size_t extra_size = le16(archive, at + 30);
  const std::size_t comment_size = le16(archive, at + 32);
  member.local_offset = le32(archive, at + 42);
  member.central_offset = at;
  // Length of the whole entry: a 7-byte name with no extra field or comment gives 53.
  // read_zip_directory steps to the next entry by it, and write_zip copies the entry by it.
  member.central_size = kCentralSize + name_size + extra_size + comment_size;
  if (at + member.central_size > central_end) {
    return fault(ZipProblem::kTruncated);
  }
  // Set before the remaining checks so that their failures can say which member is meant.
  member.name =
      member_name(archive.subspan(at + kCentralSize, name_size), (member.flags & kFlagUtf8) != 0);
  const auto extra = archive.subspan(at + kCentralSize + name_size, extra_size);
  if (member.compressed_size == 0xFFFFFFFF || member.size == 0xFFFFFFFF ||
      member.local_offset == 0xFFFFFFFF || has_zip64_extra(extra)) {
    return fault(ZipProblem::kZip64, member.name);
  }
  if (le16(archive, at + 34) != 0) {
    return fault(ZipProblem::kSplit, member.name);
  }
  return member;
}

// What a member's entry says of it that needs no other part of the archive.
std::optional<ZipFailure> entry_problem(const ZipMember& member) {
  // Tested before the method, so that an AES member, whose method is 99, is reported as encrypted
  // and not as an unknown method.
  if ((member.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0 ||
      member.method == kMethodAes) {
    return fault(ZipProblem::kEncrypted, member.name);
  }
  if (member.method != kMethodStored && member.method != kMethodDeflated) {
    return fault(ZipProblem::kMethod, member.name, member.method);
  }
  if (escapes(member.name)) {
    return fault(ZipProblem::kBadName, member.name);
  }
  // Refuses by the declared size, before anything is inflated; read_zip_member later hands this
  // size to the inflater.
  if (member.size > kMaxMemberSize) {
    return fault(ZipProblem::kMemberTooLarge, member.name, member.size);
  }
  // Stored data are the content itself, so the two sizes have to be equal.
  if (member.method == kMethodStored && member.compressed_size != member.size) {
    return fault(ZipProblem::kLocalMismatch, member.name);
  }
  return std::nullopt;
}

// The member's local header and data descriptor against its entry; sets where its data lie.
std::optional<ZipFailure> check_local(std::span<const std::uint8_t> archive, ZipMember& member,
                                      std::size_t central_offset) {
  const std::size_t at = member.local_offset;
  const auto mismatch = fault(ZipProblem::kLocalMismatch, member.name);
  // Local records must lie wholly before the central directory, so central_offset serves as the
  // bound throughout this function.
  if (at + kLocalSize > central_offset || le32(archive, at) != kLocalSignature) {
    return mismatch;
  }
  const std::uint16_t flags = le16(archive, at + 6);
  const std::size_t name_size = le16(archive, at + 26);
  const std::size_t extra_size = le16(archive, at + 28);
  const std::size_t central_name_size = le16(archive, member.central_offset + 28);
  // Uses the local header's own extra length, which may differ from the one in the directory
  // entry. A header at 0 with a 7-byte name and no extra field puts the data at 37.
  member.data_offset = at + kLocalSize + name_size + extra_size;
  // The order matters: the first two tests bound the name and make the lengths equal before
  // std::equal reads both copies. Raw bytes are compared, since member.name may have been
  // converted from the code page.
  if (member.data_offset > central_offset || name_size != central_name_size ||
      !std::equal(archive.begin() + at + kLocalSize, archive.begin() + at + kLocalSize + name_size,
                  archive.begin() + member.central_offset + kCentralSize) ||
      le16(archive, at + 8) != member.method ||
      (flags & kFlagDescriptor) != (member.flags & kFlagDescriptor)) {
    return mismatch;
  }
  const std::size_t data_end = member.data_offset + member.compressed_size;
  if (data_end > central_offset) {
    return fault(ZipProblem::kOverlap, member.name);
  }
  // Without a descriptor the record ends with its data; otherwise this is moved on below.
  member.record_end = data_end;
  if ((flags & kFlagDescriptor) == 0) {
    if (le32(archive, at + 14) != member.crc || le32(archive, at + 18) != member.compressed_size ||
        le32(archive, at + 22) != member.size) {
      return mismatch;
    }
    return std::nullopt;
  }
  // The descriptor's signature is optional: with it, or without it, the three fields must agree.
  const auto agrees = [&](std::size_t fields) {
    // The descriptor, too, has to end before the central directory begins.
    return fields + 12 <= central_offset && le32(archive, fields) == member.crc &&
           le32(archive, fields + 4) == member.compressed_size &&
           le32(archive, fields + 8) == member.size;
  };
  std::size_t fields = data_end;
  // The signature alone is not enough, because a CRC could happen to have the same value. The
  // fields after it must agree as well, or else the bare form at data_end is tried.
  if (data_end + 4 <= central_offset && le32(archive, data_end) == kDescriptorSignature &&
      agrees(data_end + 4)) {
    fields = data_end + 4;
  } else if (!agrees(data_end)) {
    return mismatch;
  }
  // Takes the descriptor into the record, 12 bytes after the data or 16 with the signature, so
  // that check_layout guards it and write_zip copies it along.
  member.record_end = fields + 12;
  return std::nullopt;
}

// No two members' records share a byte, and no two members share a name.
std::optional<ZipFailure> check_layout(const std::vector<ZipMember>& members) {
  // Names are compared as converted, so a flagged name and a code page name that come out the same
  // count as duplicates. Case matters.
  std::set<std::string> names;
  for (const ZipMember& member : members) {
    if (!names.insert(member.name).second) {
      return fault(ZipProblem::kDuplicate, member.name);
    }
  }
  std::vector<const ZipMember*> by_offset;
  for (const ZipMember& member : members) {
    by_offset.push_back(&member);
  }
  // The directory may list members in another order than their records lie in. Once sorted,
  // comparing neighbours is enough: if each record starts at or after the end of the one before,
  // none can overlap. Gaps are allowed, and two entries sharing one local header are caught here.
  std::sort(by_offset.begin(), by_offset.end(), [](const ZipMember* a, const ZipMember* b) {
    return a->local_offset < b->local_offset;
  });
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    if (by_offset[i]->local_offset < by_offset[i - 1]->record_end) {
      return fault(ZipProblem::kOverlap, by_offset[i]->name);
    }
  }
  return std::nullopt;
}

// The bytes between the fixed header and the data, which relies on data_offset as check_local set
// it.
std::span<const std::uint8_t> local_name_and_extra(std::span<const std::uint8_t> archive,
                                                   const ZipMember& member) {
  const std::size_t at = member.local_offset;
  return archive.subspan(at + kLocalSize, member.data_offset - at - kLocalSize);
}

// Writes a member with new content, stored uncompressed. Both old headers are copied and then
// patched, so name, extra fields, time, date, attributes and comment survive; only flags, method,
// CRC, sizes and offset change.
void append_replaced(Bytes& out, Bytes& central, std::span<const std::uint8_t> archive,
                     const ZipMember& old, std::span<const std::uint8_t> bytes) {
  // Taken before anything is appended: it is where the new local header starts, and it goes into
  // the directory entry at the end.
  const std::size_t offset = out.size();
  const std::uint32_t crc = crc32(bytes);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  // The CRC and sizes go straight into the header and no descriptor is written, so that bit must
  // go. The UTF-8 bit stays, because the name's bytes are copied unchanged.
  const std::uint16_t flags = old.flags & ~(kFlagDescriptor | kFlagDeflateOptions);
  out.insert(out.end(), archive.begin() + old.local_offset,
             archive.begin() + old.local_offset + kLocalSize);
  put16(out, offset + 6, flags);
  put16(out, offset + 8, kMethodStored);
  put32(out, offset + 14, crc);
  put32(out, offset + 18, size);
  put32(out, offset + 22, size);
  const auto name_and_extra = local_name_and_extra(archive, old);
  out.insert(out.end(), name_and_extra.begin(), name_and_extra.end());
  out.insert(out.end(), bytes.begin(), bytes.end());
  const std::size_t entry = central.size();
  central.insert(central.end(), archive.begin() + old.central_offset,
                 archive.begin() + old.central_offset + old.central_size);
  // The same fields as in the local header but two bytes further on, since a directory entry has
  // one more version field in front of them.
  put16(central, entry + 8, flags);
  put16(central, entry + 10, kMethodStored);
  put32(central, entry + 16, crc);
  put32(central, entry + 20, size);
  put32(central, entry + 24, size);
  put32(central, entry + 42, static_cast<std::uint32_t>(offset));
}

void append_added(Bytes& out, Bytes& central, const ZipDirectory& directory, std::string_view name,
                  std::span<const std::uint8_t> bytes) {
  // ASCII reads the same with or without the flag, so it is set only for names with other bytes,
  // which are then taken to be UTF-8.
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::uint16_t flags = ascii ? 0 : kFlagUtf8;
  // A new member borrows the time stamp of the first existing one, so no clock is read and the
  // same input gives the same bytes. With no members the date is 0x21, month 1 and day 1 of the
  // format's first year, 1980, since a zero month or day would be no date.
  const std::uint16_t time = directory.members.empty() ? 0 : directory.members[0].time;
  const std::uint16_t date = directory.members.empty() ? 0x21 : directory.members[0].date;
  const std::uint32_t crc = crc32(bytes);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  // The 24 bytes from the flags to the extra length are laid out alike in both headers. With the
  // signature and one version field they make the 30 bytes of a local header; the directory entry
  // has a second version field and 14 more bytes, 46 in all.
  const auto fields = [&](Bytes& record) {
    append16(record, flags);
    append16(record, kMethodStored);
    append16(record, time);
    append16(record, date);
    append32(record, crc);
    append32(record, size);
    append32(record, size);
    append16(record, static_cast<std::uint32_t>(name.size()));
    append16(record, 0);
  };
  const std::size_t offset = out.size();
  append32(out, kLocalSignature);
  append16(out, 10);
  fields(out);
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), bytes.begin(), bytes.end());
  append32(central, kCentralSignature);
  append16(central, 20);
  append16(central, 10);
  fields(central);
  append16(central, 0);  // comment
  append16(central, 0);  // disk
  append16(central, 0);  // internal attributes
  append32(central, 0);  // external attributes
  append32(central, static_cast<std::uint32_t>(offset));
  central.insert(central.end(), name.begin(), name.end());
}

}  // namespace

// Looks at the first four bytes only; an archive without members begins with its end record.
// Whether the rest can be read is for read_zip_directory to tell.
bool is_zip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 &&
         (le32(bytes, 0) == kLocalSignature || le32(bytes, 0) == kEndSignature);
}

std::string zip_method_name(std::uint16_t method) {
  switch (method) {
    case 1:
      return "shrink";
    case 6:
      return "implode";
    case 9:
      return "deflate64";
    case 12:
      return "bzip2";
    case 14:
      return "LZMA";
    case 93:
      return "Zstandard";
    case 95:
      return "xz";
    case 96:
      return "JPEG";
    case 97:
      return "WavPack";
    case 98:
      return "PPMd";
    default:
      return "method " + std::to_string(method);
  }
}

// The member's name goes in front where one is known. The texts for kTooLarge, kNotZip and
// kTruncated leave it out, as they speak of the archive as a whole.
std::string describe(const ZipFailure& failure) {
  const std::string member = failure.member.empty() ? "" : failure.member + ": ";
  switch (failure.problem) {
    case ZipProblem::kTooLarge:
      return "archive of " + std::to_string(failure.value) + " bytes, more than the " +
             std::to_string(kMaxArchiveSize >> 20) + " MiB read";
    case ZipProblem::kNotZip:
      return "not a zip archive (no central directory)";
    case ZipProblem::kSplit:
      return member + "one part of a split archive, which is not read";
    case ZipProblem::kZip64:
      return member + "zip64 archive, which is not read";
    case ZipProblem::kTruncated:
      return "central directory truncated";
    case ZipProblem::kEncrypted:
      return member + "encrypted, which is not read";
    case ZipProblem::kMethod:
      return member + "compressed with " +
             zip_method_name(static_cast<std::uint16_t>(failure.value)) +
             ", which is not read (only stored and deflated members are)";
    case ZipProblem::kBadName:
      return member + "a name with '..' or an absolute path";
    case ZipProblem::kDuplicate:
      return member + "two members of this name";
    case ZipProblem::kLocalMismatch:
      return member + "local header disagrees with the central directory";
    case ZipProblem::kOverlap:
      return member + "bytes overlap another member or the directory";
    case ZipProblem::kMemberTooLarge:
      return member + std::to_string(failure.value) + " bytes, more than any chip (" +
             std::to_string(kMaxMemberSize) + ")";
    case ZipProblem::kCorrupt:
      return member + "compressed data damaged";
    case ZipProblem::kCrc:
      return member + "CRC32 " + crc32_hex(static_cast<std::uint32_t>(failure.value)) +
             ", the directory says " + crc32_hex(static_cast<std::uint32_t>(failure.expected));
  }
  // Reached only by a value outside the cases above; with no default, a compiler can warn when a
  // new ZipProblem has no text.
  return member + "damaged";
}

Result<ZipDirectory, ZipFailure> read_zip_directory(std::span<const std::uint8_t> archive) {
  if (archive.size() > kMaxArchiveSize) {
    return fault(ZipProblem::kTooLarge, {}, archive.size());
  }
  auto end = read_end(archive);
  if (!end) {
    return end.error();
  }
  ZipDirectory directory;
  directory.central_offset = end.value().central_offset;
  // This is where the end record starts, which write_zip needs to find the archive comment. The
  // local central_end below is where the directory itself ends by its declared size.
  directory.central_end = end.value().at;
  const std::size_t central_end = directory.central_offset + end.value().central_size;
  std::size_t at = directory.central_offset;
  for (std::size_t i = 0; i < end.value().entries; ++i) {
    auto member = read_entry(archive, at, central_end);
    if (!member) {
      return member.error();
    }
    at += member.value().central_size;
    if (auto problem = entry_problem(member.value())) {
      return *problem;
    }
    // Changes the member in place, so it has to run before the member is moved into the list.
    if (auto problem = check_local(archive, member.value(), directory.central_offset)) {
      return *problem;
    }
    directory.members.push_back(std::move(member.value()));
  }
  // Has to wait until every member has its record_end.
  if (auto problem = check_layout(directory.members)) {
    return *problem;
  }
  return directory;
}

Result<Bytes, ZipFailure> read_zip_member(std::span<const std::uint8_t> archive,
                                          const ZipMember& member, const Inflater& inflater) {
  const auto data = archive.subspan(member.data_offset, member.compressed_size);
  std::optional<Bytes> bytes;
  if (member.method == kMethodStored) {
    bytes.emplace(data.begin(), data.end());
  } else {
    // An empty optional is a failed inflation; it is reported as kCorrupt, as is output of the
    // wrong length.
    bytes = inflater.inflate(data, member.size);
  }
  if (!bytes || bytes->size() != member.size) {
    return fault(ZipProblem::kCorrupt, member.name);
  }
  // Comes after the length check, so kCrc means that the length was right but the content was not.
  const std::uint32_t crc = crc32(*bytes);
  if (crc != member.crc) {
    return fault(ZipProblem::kCrc, member.name, crc, member.crc);
  }
  return std::move(*bytes);
}

// Builds the archive from a list that says for each member where it comes from: from alone copies
// an old member, from with bytes replaces its content, bytes alone adds a new one. Old members
// that the list leaves out are dropped, and the list's order becomes the archive's. from must be a
// valid index into directory.members.
Bytes write_zip(std::span<const std::uint8_t> archive, const ZipDirectory& directory,
                std::span<const ZipOutputMember> members) {
  // The same members in the same order with no new bytes give back the input byte for byte,
  // including any bytes between the records, which a rebuild would not carry over.
  bool unchanged = members.size() == directory.members.size();
  for (std::size_t i = 0; unchanged && i < members.size(); ++i) {
    unchanged = members[i].from == i && !members[i].bytes;
  }
  if (unchanged) {
    return Bytes(archive.begin(), archive.end());
  }
  Bytes out;
  // Collected apart, because the directory follows all the records and its entries need their
  // final offsets.
  Bytes central;
  for (const ZipOutputMember& member : members) {
    if (member.from && !member.bytes) {
      const ZipMember& old = directory.members[*member.from];
      const std::size_t offset = out.size();
      // Copies the header, data and any descriptor as they are, without unpacking. Only the offset
      // in the directory entry can change: if the record before it shrinks by 100 bytes, this one
      // starts 100 bytes earlier.
      out.insert(out.end(), archive.begin() + old.local_offset, archive.begin() + old.record_end);
      const std::size_t entry = central.size();
      central.insert(central.end(), archive.begin() + old.central_offset,
                     archive.begin() + old.central_offset + old.central_size);
      put32(central, entry + 42, static_cast<std::uint32_t>(offset));
    } else if (member.from) {
      append_replaced(out, central, archive, directory.members[*member.from], *member.bytes);
    } else if (member.bytes) {
      append_added(out, central, directory, member.name, *member.bytes);
    }
  }
  const std::size_t central_offset = out.size();
  out.insert(out.end(), central.begin(), central.end());
  // The old archive comment is kept. With an empty archive there is no end record to read, so the
  // length is 0.
  const std::size_t comment_size = archive.empty() ? 0 : le16(archive, directory.central_end + 20);
  append32(out, kEndSignature);
  append16(out, 0);
  append16(out, 0);
  // Entries on this disk, then entries in total: the two counts that read_end requires to be
  // equal.
  append16(out, static_cast<std::uint32_t>(members.size()));
  append16(out, static_cast<std::uint32_t>(members.size()));
  append32(out, static_cast<std::uint32_t>(central.size()));
  append32(out, static_cast<std::uint32_t>(central_offset));
  append16(out, static_cast<std::uint32_t>(comment_size));
  const auto comment = archive.empty()
                           ? std::span<const std::uint8_t>()
                           : archive.subspan(directory.central_end + kEndSize, comment_size);
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

}  // namespace rom
