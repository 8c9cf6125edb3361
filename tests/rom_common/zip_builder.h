// Zip archives made byte by byte for the tests, independent of the container under test, so
// that each field can be made wrong on its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rom_common/checksums.h"

namespace rom_common_test {

using Bytes = std::vector<std::uint8_t>;

// Each field goes into the archive as given, which lets a test break one at a time. Zero in size
// or crc means "derive it from data", so a real zero cannot be forced for a member with bytes.
// Nothing is compressed here: for method 8 the caller passes deflated bytes and sets size itself,
// since the derived size and CRC describe the stored bytes.
struct HandMember {
  HandMember(std::string member_name, Bytes member_data)
      : name(std::move(member_name)), data(std::move(member_data)) {}

  std::string name;
  Bytes data;              // as stored in the archive (raw deflate for method 8)
  std::uint32_t size = 0;  // uncompressed; 0 takes data's size
  std::uint32_t crc = 0;   // 0 takes data's CRC
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint16_t time = 0x6000;
  std::uint16_t date = 0x5821;
  Bytes extra;
  std::string comment;
  bool descriptor_signature = true;  // with flag 8: the descriptor's optional signature
  std::string local_name;            // when not empty, the local header's name
};

// Keeps the low 16 bits only, low byte first: 0x5821 goes out as 21 58, and a length of 65536
// would be written as 0.
inline void le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void le32(Bytes& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

// Overwrites four bytes in place, for damaging a finished archive. The index is unchecked, so at +
// 4 must not pass out.size().
inline void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

struct HandArchive {
  std::vector<HandMember> members;
  std::string comment;
  std::uint16_t disk = 0;

  // Local headers and data go straight to out while the matching directory records gather in
  // central, which is appended after the last member. One pass is enough because each member's
  // offset is known as soon as its local header starts.
  Bytes bytes() const {
    Bytes out;
    Bytes central;
    for (const HandMember& m : members) {
      const std::uint32_t size = m.size ? m.size : static_cast<std::uint32_t>(m.data.size());
      const std::uint32_t crc = m.crc ? m.crc : rom::crc32(m.data);
      // With flag 8 the local header carries zeros for CRC and both sizes, and the real values
      // follow the data. The central record holds the real values either way.
      const bool later = (m.flags & 8) != 0;
      const std::string& local_name = m.local_name.empty() ? m.name : m.local_name;
      // Must be taken before the header is written. A first member named "a" with 3 bytes, no
      // extra and no descriptor takes 30 + 1 + 3 bytes, so the second starts at 34.
      const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
      le32(out, 0x04034b50);
      le16(out, 20);
      le16(out, m.flags);
      le16(out, m.method);
      le16(out, m.time);
      le16(out, m.date);
      le32(out, later ? 0 : crc);
      le32(out, later ? 0 : static_cast<std::uint32_t>(m.data.size()));
      le32(out, later ? 0 : size);
      le16(out, static_cast<std::uint32_t>(local_name.size()));
      le16(out, static_cast<std::uint32_t>(m.extra.size()));
      out.insert(out.end(), local_name.begin(), local_name.end());
      out.insert(out.end(), m.extra.begin(), m.extra.end());
      out.insert(out.end(), m.data.begin(), m.data.end());
      if (later) {
        if (m.descriptor_signature) {
          le32(out, 0x08074b50);
        }
        le32(out, crc);
        le32(out, static_cast<std::uint32_t>(m.data.size()));
        le32(out, size);
      }
      le32(central, 0x02014b50);
      le16(central, 0x031E);
      le16(central, 20);
      le16(central, m.flags);
      le16(central, m.method);
      le16(central, m.time);
      le16(central, m.date);
      le32(central, crc);
      le32(central, static_cast<std::uint32_t>(m.data.size()));
      le32(central, size);
      le16(central, static_cast<std::uint32_t>(m.name.size()));
      le16(central, static_cast<std::uint32_t>(m.extra.size()));
      le16(central, static_cast<std::uint32_t>(m.comment.size()));
      le16(central, 0);
      le16(central, 0);
      le32(central, 0x81A40000);
      le32(central, offset);
      // Uses name even when local_name is set, which is how a test makes the two headers disagree.
      central.insert(central.end(), m.name.begin(), m.name.end());
      central.insert(central.end(), m.extra.begin(), m.extra.end());
      central.insert(central.end(), m.comment.begin(), m.comment.end());
    }
    // Read before central is appended, while out.size() is still the place where the directory
    // starts.
    const std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    le32(out, 0x06054b50);
    le16(out, disk);
    le16(out, disk);
    le16(out, static_cast<std::uint32_t>(members.size()));
    le16(out, static_cast<std::uint32_t>(members.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, central_offset);
    le16(out, static_cast<std::uint32_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    return out;
  }
};

inline Bytes text_bytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

}  // namespace rom_common_test
