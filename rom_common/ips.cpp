/*
 * Reads, writes and applies IPS patches in memory. decode_ips turns a patch into records that
 * point into the patch's own bytes, and apply_ips replays them in order over a copy of the
 * original, gathering warnings where the result looks doubtful. create_ips goes the other way: it
 * finds the stretches that differ and hands each to append_stretch, which splits it into run and
 * plain records. Both directions have to deal with one quirk of the format, that a record offset
 * equal to the letters "EOF" reads as the end marker.
 */
#include "rom_common/ips.h"

#include <algorithm>
#include <string_view>

namespace rom {

namespace {

constexpr std::string_view kMagic = "PATCH";
constexpr std::string_view kEnd = "EOF";
constexpr std::size_t kHeader = 5;            // offset and length
constexpr std::size_t kRunRecord = 8;         // offset, 0, count, value
constexpr std::uint32_t kMaxRecord = 0xFFFE;  // one less than the field, for the EOF shift

// The caller checks that at + size lies within bytes; nothing is checked here.
std::uint32_t be(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  }
  return value;
}

void append_be(Bytes& out, std::uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

IpsFailure failure(IpsProblem problem, std::size_t at, std::uint64_t value = 0) {
  return IpsFailure{problem, at, value};
}

// Plain records for modified[from, to), each within a record's length; one that would start at
// the end marker's offset takes the byte before it too.
void append_plain(Bytes& out, std::span<const std::uint8_t> modified, std::size_t from,
                  std::size_t to) {
  while (from < to) {
    // The byte before is rewritten with its value from modified, so the extra byte changes nothing
    // in the result.
    const std::size_t start = from == kIpsEofOffset ? from - 1 : from;
    const std::size_t end = std::min<std::size_t>(to, start + kMaxRecord);
    append_be(out, static_cast<std::uint32_t>(start), 3);
    append_be(out, static_cast<std::uint32_t>(end - start), 2);
    out.insert(out.end(), modified.begin() + static_cast<std::ptrdiff_t>(start),
               modified.begin() + static_cast<std::ptrdiff_t>(end));
    from = end;
  }
}

void append_run(Bytes& out, std::size_t from, std::size_t length, std::uint8_t value) {
  append_be(out, static_cast<std::uint32_t>(from), 3);
  append_be(out, 0, 2);
  append_be(out, static_cast<std::uint32_t>(length), 2);
  out.push_back(value);
}

// Writes modified[from, to) as records: a run long enough to pay for the records around it as
// a run record (never at the end marker's offset), the rest plain.
void append_stretch(Bytes& out, std::span<const std::uint8_t> modified, std::size_t from,
                    std::size_t to) {
  // plain is the start of the bytes not yet written; short runs just move at on and leave them to
  // a later plain record.
  std::size_t plain = from;
  std::size_t at = from;
  while (at < to) {
    std::size_t run = at;
    while (run < to && modified[run] == modified[at] && run - at < kMaxRecord) {
      ++run;
    }
    // Splitting a plain record around a run costs 8 bytes for the run and 5 for a new header, so
    // 13 equal bytes gain nothing and 14 save one.
    if (run - at > kRunRecord + kHeader && at != kIpsEofOffset) {
      if (plain < at) {
        append_plain(out, modified, plain, at);
      }
      append_run(out, at, run - at, modified[at]);
      plain = run;
    }
    at = run;
  }
  if (plain < to) {
    append_plain(out, modified, plain, to);
  }
}

}  // namespace

std::string describe(const IpsFailure& failure) {
  const std::string at = " at byte " + std::to_string(failure.at);
  switch (failure.problem) {
    case IpsProblem::kNotIps:
      return "not an IPS patch (no \"PATCH\" at its start)";
    case IpsProblem::kTruncated:
      return "IPS patch truncated" + at;
    case IpsProblem::kEmptyRun:
      return "IPS run record of no bytes" + at;
    case IpsProblem::kTrailing:
      return "bytes after the IPS end marker" + at +
             " (a record at offset 0x454F46 read as the end?)";
    case IpsProblem::kTooLarge:
      return std::to_string(failure.value) + " bytes, more than the 16 MiB an IPS patch reaches";
  }
  // Reached only by a value outside the cases above.
  return "damaged IPS patch";
}

std::string describe(const IpsWarning& warning) {
  switch (warning.kind) {
    case IpsWarningKind::kWritesPastEnd:
      return "the patch writes at byte " + std::to_string(warning.value) +
             ", past the original's end at " + std::to_string(warning.expected) +
             "; the gap is zeros: is this the original the patch was made for?";
    case IpsWarningKind::kGrows:
      return "the patch cuts the result to " + std::to_string(warning.expected) +
             " bytes, more than the " + std::to_string(warning.value) +
             " it has: is this the original the patch was made for?";
    case IpsWarningKind::kAlreadyApplied:
      return "the original already holds every byte the patch writes: was it applied before?";
  }
  return "";
}

IpsResult<IpsPatch> decode_ips(std::span<const std::uint8_t> patch) {
  if (patch.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), patch.begin())) {
    return failure(IpsProblem::kNotIps, 0);
  }
  IpsPatch decoded;
  std::size_t at = kMagic.size();
  while (true) {
    if (at + 3 > patch.size()) {
      return failure(IpsProblem::kTruncated, at);
    }
    // Tested before the three bytes are taken as an offset, so the marker wins over a record at
    // that offset. Three bytes after it are the size to cut the result to; any other number but
    // none is a failure.
    if (std::equal(kEnd.begin(), kEnd.end(), patch.begin() + static_cast<std::ptrdiff_t>(at))) {
      const std::size_t rest = patch.size() - at - 3;
      if (rest == 3) {
        decoded.truncate = be(patch, at + 3, 3);
      } else if (rest != 0) {
        return failure(IpsProblem::kTrailing, at);
      }
      return decoded;
    }
    if (at + kHeader > patch.size()) {
      return failure(IpsProblem::kTruncated, at);
    }
    // A length of 0 marks a run record, whose real count and value follow the header. On failure
    // at still points to the record's start, which is the position reported.
    IpsRecord record{be(patch, at, 3), be(patch, at + 3, 2), false, 0, at + kHeader};
    if (record.length == 0) {
      if (at + kRunRecord > patch.size()) {
        return failure(IpsProblem::kTruncated, at);
      }
      record.rle = true;
      record.length = be(patch, at + kHeader, 2);
      record.value = patch[at + kHeader + 2];
      if (record.length == 0) {
        return failure(IpsProblem::kEmptyRun, at);
      }
      at += kRunRecord;
    } else {
      if (record.data_offset + record.length > patch.size()) {
        return failure(IpsProblem::kTruncated, at);
      }
      at = record.data_offset + record.length;
    }
    decoded.records.push_back(record);
  }
}

IpsResult<Bytes> create_ips(std::span<const std::uint8_t> original,
                            std::span<const std::uint8_t> modified) {
  for (std::size_t size : {original.size(), modified.size()}) {
    if (size > kMaxIpsFile) {
      return failure(IpsProblem::kTooLarge, 0, size);
    }
  }
  // Bytes past the original's end count as different, even zeros, so all growth is written out.
  const auto differs = [&](std::size_t at) {
    return at >= original.size() || original[at] != modified[at];
  };
  Bytes out(kMagic.begin(), kMagic.end());
  std::size_t at = 0;
  while (at < modified.size()) {
    if (!differs(at)) {
      ++at;
      continue;
    }
    // Join stretches with fewer equal bytes between them than a record's header costs.
    std::size_t end = at + 1;
    std::size_t last = at + 1;
    // last is one past the latest differing byte. With last at 10 and the next difference at 15,
    // the five equal bytes are carried along; with it at 16 the loop stops and a new stretch
    // begins there.
    while (end < modified.size() && end - last <= kHeader) {
      if (differs(end)) {
        last = end + 1;
      }
      ++end;
    }
    append_stretch(out, modified, at, last);
    at = last;
  }
  out.insert(out.end(), kEnd.begin(), kEnd.end());
  // Records can only write or extend, so a shorter result needs its size after the end marker.
  if (modified.size() < original.size()) {
    append_be(out, static_cast<std::uint32_t>(modified.size()), 3);
  }
  return out;
}

IpsResult<IpsApplied> apply_ips(std::span<const std::uint8_t> original,
                                std::span<const std::uint8_t> patch) {
  // The whole patch is decoded before a byte is written, so a damaged one never gives a partial
  // result.
  auto decoded = decode_ips(patch);
  if (!decoded) {
    return decoded.error();
  }
  if (original.size() > kMaxIpsFile) {
    return failure(IpsProblem::kTooLarge, 0, original.size());
  }
  IpsApplied applied{Bytes(original.begin(), original.end()), {}};
  Bytes& bytes = applied.bytes;
  // A patch without records starts at false, or it would pass as already applied.
  bool already = !decoded.value().records.empty();
  for (const IpsRecord& record : decoded.value().records) {
    // bytes only grows in this loop, so a record that starts right at its end just appends. For an
    // original of 100 bytes, a first record at 100 gives no warning; one at 120 does and leaves 20
    // zeros.
    if (record.offset > original.size() && record.offset > bytes.size()) {
      applied.warnings.push_back({IpsWarningKind::kWritesPastEnd, record.offset, original.size()});
    }
    const std::size_t end = std::size_t{record.offset} + record.length;
    already = already && end <= original.size();
    bytes.resize(std::max(bytes.size(), end), 0);
    for (std::size_t i = 0; i < record.length; ++i) {
      const std::uint8_t value = record.rle ? record.value : patch[record.data_offset + i];
      // Must compare before the write below. While already holds, earlier records have changed
      // nothing, so this still compares with the original.
      already = already && bytes[record.offset + i] == value;
      bytes[record.offset + i] = value;
    }
  }
  if (already) {
    applied.warnings.push_back({IpsWarningKind::kAlreadyApplied, 0, 0});
  }
  // Applied after the records, since they may have written past the final size; a larger size pads
  // with zeros and warns.
  if (const auto size = decoded.value().truncate) {
    if (*size > bytes.size()) {
      applied.warnings.push_back({IpsWarningKind::kGrows, bytes.size(), *size});
    }
    bytes.resize(*size, 0);
  }
  return applied;
}

}  // namespace rom
