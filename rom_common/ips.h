// IPS patches, as arcade chips are traded beside BPS ones: "PATCH", records of a 3-byte offset,
// a 2-byte length and the bytes (or, for length 0, a 2-byte count and the byte repeated), "EOF",
// then optionally the 3-byte size the result is cut to. Big-endian throughout.
//
// An IPS patch has no checksums, so applying one cannot tell a wrong original; what it can
// tell (an original shorter than the patch writes to, one that already holds the patch's bytes)
// comes back as warnings beside the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rom_common/bytes.h"
#include "rom_common/result.h"

namespace rom {

// Offsets are three bytes: no file above this size is patched.
inline constexpr std::size_t kMaxIpsFile = std::size_t{1} << 24;
// The offset that reads as the end marker "EOF": no record starts there.
inline constexpr std::uint32_t kIpsEofOffset = 0x454F46;

struct IpsRecord {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;     // bytes written, at least 1
  bool rle = false;             // one byte repeated
  std::uint8_t value = 0;       // the repeated byte
  std::size_t data_offset = 0;  // where a plain record's bytes lie in the patch
};

struct IpsPatch {
  std::vector<IpsRecord> records;
  std::optional<std::uint32_t> truncate;  // the size the result is cut to
};

enum class IpsProblem {
  kNotIps,     // the patch does not start with "PATCH"
  kTruncated,  // the record at `at` runs past the patch's end, or no "EOF" ends it
  kEmptyRun,   // the run of the record at `at` has a count of 0
  kTrailing,   // bytes follow the end marker at `at` (a record at 0x454F46 read as the end?)
  kTooLarge,   // a file of `value` bytes, more than kMaxIpsFile
};

struct IpsFailure {
  IpsProblem problem = IpsProblem::kNotIps;
  std::size_t at = 0;
  std::uint64_t value = 0;
};

std::string describe(const IpsFailure& failure);

template <class T>
using IpsResult = rom::Result<T, IpsFailure>;

// Reads a whole patch, every record bounded by the patch's length.
IpsResult<IpsPatch> decode_ips(std::span<const std::uint8_t> patch);

// A patch that turns original into modified: a record per stretch that differs (stretches
// closer than a record's header are joined), a run record for a long run of one byte, and the
// truncation when modified is the shorter. A record that would start at 0x454F46 starts a
// byte earlier. Refuses a file above kMaxIpsFile.
IpsResult<Bytes> create_ips(std::span<const std::uint8_t> original,
                            std::span<const std::uint8_t> modified);

enum class IpsWarningKind {
  kWritesPastEnd,   // a record starts at `value`, past the original's end at `expected`; the
                    // gap is filled with zeros
  kGrows,           // the truncation asks for `expected` bytes, more than the `value` written
  kAlreadyApplied,  // the original already holds every byte the patch writes
};

struct IpsWarning {
  IpsWarningKind kind;
  std::uint64_t value = 0;
  std::uint64_t expected = 0;
};

std::string describe(const IpsWarning& warning);

struct IpsApplied {
  Bytes bytes;
  std::vector<IpsWarning> warnings;
};

IpsResult<IpsApplied> apply_ips(std::span<const std::uint8_t> original,
                                std::span<const std::uint8_t> patch);

}  // namespace rom
