/*
 * Checks a BPS patch and either lists its actions or applies them to a source file. Both entry
 * points first parse and verify the sizes and checksums around the actions, then run one shared
 * walk that checks each action and passes it to a callback, so listing and applying accept the
 * same patches. Applying walks twice: once with an empty callback to check everything, then, after
 * the source has matched, once more to build the target. Failures travel back as values holding a
 * problem, two numbers and a patch offset, which a separate function turns into a sentence.
 */
#include "rom_common/bps_reader.h"

#include <algorithm>
#include <optional>

#include "rom_common/checksums.h"

namespace rom {

namespace {

// The magic, three one-byte varints and the footer.
constexpr std::size_t kSmallestPatch = kBpsMagic.size() + 3 + kBpsFooterSize;
// Eight varint bytes reach 2^56, far beyond any size this reader takes, and cannot overflow.
constexpr int kMaxVarintBytes = 8;

// The caller must make sure four bytes exist at `at`; nothing is checked here. Each byte is
// widened to 32 bits before its shift, so a top byte of 0x80 or more never lands in the sign bit
// of an int.
std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Reads the patch between `pos` and `end` (the start of the footer), never beyond.
class Reader {
 public:
  // `pos` must not be past `end`, because left() subtracts them as unsigned numbers.
  Reader(std::span<const std::uint8_t> patch, std::size_t pos, std::size_t end)
      : patch_(patch), pos_(pos), end_(end) {}

  std::size_t pos() const { return pos_; }
  bool done() const { return pos_ >= end_; }
  std::size_t left() const { return end_ - pos_; }
  // Unchecked: callers compare `count` with left() first. A skip past `end_` would make left()
  // wrap to a huge number.
  void skip(std::size_t count) { pos_ += count; }

  // Leaves `value` untouched on failure. A field that reaches `end_` before its last byte is
  // truncated, even though checksum bytes follow in the patch.
  std::optional<BpsFailure> varint(std::uint64_t& value) {
    // Failures point at the field's first byte, not at the byte where reading stopped.
    std::size_t start = pos_;
    std::uint64_t data = 0;
    std::uint64_t shift = 1;
    for (int i = 0;; ++i) {
      if (pos_ >= end_)
        return BpsFailure{BpsProblem::kTruncated, 0, 0, start};
      std::uint8_t x = patch_[pos_++];
      data += (x & 0x7Fu) * shift;
      if (x & 0x80u)
        break;
      // Tested after the stop bit, so a number whose eighth byte is marked as last is still
      // accepted; only one that would need a ninth is refused.
      if (i + 1 == kMaxVarintBytes)
        return BpsFailure{BpsProblem::kNumberTooLarge, 0, 0, start};
      // The extra step gives longer forms values that shorter ones cannot hold. One byte ends at
      // 127; the bytes 00 80 give 0, then add 128 here, then 0 * 128, which makes 128. Without the
      // addition they would be a second way to write 0.
      shift <<= 7;
      data += shift;
    }
    value = data;
    return std::nullopt;
  }

  // A cursor move: (|n| << 1) | sign.
  std::optional<BpsFailure> signed_varint(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (auto failed = varint(raw))
      return failed;
    // The low bit is the sign: raw 6 gives 3 and raw 7 gives -3. Raw 1 is a negative zero and
    // simply gives 0.
    auto magnitude = static_cast<std::int64_t>(raw >> 1);  // below 2^55
    value = (raw & 1u) ? -magnitude : magnitude;
    return std::nullopt;
  }

 private:
  std::span<const std::uint8_t> patch_;
  std::size_t pos_;
  std::size_t end_;
};

// The begin and end fields are offsets into the whole patch, and the three checksums are the
// values stored in it, not computed ones.
struct Header {
  std::uint64_t source_size = 0;
  std::uint64_t target_size = 0;
  std::size_t metadata_begin = 0;
  std::size_t metadata_size = 0;
  std::size_t actions_begin = 0;
  std::size_t actions_end = 0;
  std::uint32_t source_crc = 0;
  std::uint32_t target_crc = 0;
  std::uint32_t patch_crc = 0;
};

// The order matters: the length test comes first because the magic comparison and the footer
// offset both rely on it, and the checksum is compared before any varint is interpreted, so
// ordinary damage is reported as such and not as some odd size.
BpsResult<Header> read_header(std::span<const std::uint8_t> patch) {
  if (patch.size() < kSmallestPatch) {
    return BpsFailure{BpsProblem::kTooShort, kSmallestPatch, patch.size(), 0};
  }
  if (!std::equal(kBpsMagic.begin(), kBpsMagic.end(), patch.begin())) {
    return BpsFailure{BpsProblem::kNotBps, 0, 0, 0};
  }
  Header header;
  std::size_t footer = patch.size() - kBpsFooterSize;
  header.source_crc = read_le32(patch, footer);
  header.target_crc = read_le32(patch, footer + 4);
  header.patch_crc = read_le32(patch, footer + 8);
  // Covers all but the last four bytes, so the stored source and target checksums are protected as
  // well.
  std::uint32_t actual = crc32(patch.first(patch.size() - 4));
  if (actual != header.patch_crc) {
    return BpsFailure{BpsProblem::kPatchChecksum, header.patch_crc, actual, footer + 8};
  }

  // Ending the reader at the footer keeps a damaged field from taking checksum bytes for its own.
  Reader reader(patch, kBpsMagic.size(), footer);
  std::uint64_t metadata_size = 0;
  if (auto failed = reader.varint(header.source_size))
    return *failed;
  std::size_t target_field = reader.pos();
  if (auto failed = reader.varint(header.target_size))
    return *failed;
  // apply_bps allocates this many bytes up front, so the limit has to be enforced here. The source
  // size needs no such limit: nothing is allocated from it.
  if (header.target_size > kMaxPatchTarget) {
    return BpsFailure{BpsProblem::kTargetTooLarge, kMaxPatchTarget, header.target_size,
                      target_field};
  }
  std::size_t metadata_field = reader.pos();
  if (auto failed = reader.varint(metadata_size))
    return *failed;
  // Compared as 64-bit numbers before the cast to size_t below, and before skip(), which does not
  // check.
  if (metadata_size > reader.left()) {
    return BpsFailure{BpsProblem::kTruncated, 0, 0, metadata_field};
  }
  header.metadata_begin = reader.pos();
  header.metadata_size = static_cast<std::size_t>(metadata_size);
  reader.skip(header.metadata_size);
  header.actions_begin = reader.pos();
  header.actions_end = footer;
  return header;
}

// Checks every action against the declared sizes and hands each, checked, to `visit`.
template <class Visit>
std::optional<BpsFailure> walk_actions(std::span<const std::uint8_t> patch, const Header& header,
                                       Visit&& visit) {
  // Keeps `written` at or below the target size throughout, so the subtraction in the length check
  // cannot wrap. A patch without actions passes only if its target size is 0.
  Reader reader(patch, header.actions_begin, header.actions_end);
  std::uint64_t written = 0;
  std::int64_t source_cursor = 0;
  std::int64_t target_cursor = 0;
  // Sizes are at most 2^56 (kMaxVarintBytes), so these sums stay far from overflowing.
  const auto source_size = static_cast<std::int64_t>(header.source_size);
  while (!reader.done()) {
    std::size_t at = reader.pos();
    std::uint64_t code = 0;
    if (auto failed = reader.varint(code))
      return failed;
    // The low two bits pick one of exactly four kinds, so the cast always gives a named one. Code
    // 13, for example, is kind 1 (TargetRead) with length (13 >> 2) + 1 = 4. The added 1 means no
    // action is empty.
    BpsAction action{static_cast<BpsKind>(code & 3u), (code >> 2) + 1};
    if (action.length > header.target_size - written) {
      return BpsFailure{BpsProblem::kPastTargetEnd, header.target_size, written + action.length,
                        at};
    }
    const auto length = static_cast<std::int64_t>(action.length);
    switch (action.kind) {
      case BpsKind::kSourceRead:
        // SourceRead has no cursor: it reads the source at the offset being written, and leaves
        // both copy cursors where they are.
        if (written + action.length > header.source_size) {
          return BpsFailure{BpsProblem::kPastSourceEnd, header.source_size, written + action.length,
                            at};
        }
        break;
      case BpsKind::kTargetRead:
        // The bytes must lie before the footer. Only their offset is recorded, so whoever uses the
        // action needs the patch itself to get at them.
        if (action.length > reader.left())
          return BpsFailure{BpsProblem::kTruncated, 0, 0, at};
        action.data_offset = reader.pos();
        reader.skip(static_cast<std::size_t>(action.length));
        break;
      case BpsKind::kSourceCopy: {
        if (auto failed = reader.signed_varint(action.relative))
          return failed;
        // The move is relative to the end of the previous SourceCopy, or to 0 for the first one.
        // After a copy of bytes 10 to 14 the cursor is 15, and a move of -5 reads from 10 again.
        std::int64_t from = source_cursor + action.relative;
        if (from < 0 || from + length > source_size) {
          // The reported end is clamped at 0, as a move to before the start could otherwise turn
          // into a huge unsigned number.
          return BpsFailure{BpsProblem::kPastSourceEnd, header.source_size,
                            static_cast<std::uint64_t>(std::max<std::int64_t>(from + length, 0)),
                            at};
        }
        action.from = static_cast<std::uint64_t>(from);
        source_cursor = from + length;
        break;
      }
      case BpsKind::kTargetCopy: {
        if (auto failed = reader.signed_varint(action.relative))
          return failed;
        std::int64_t from = target_cursor + action.relative;
        // Byte by byte, so the copy may overlap what it writes, but it must start behind it.
        if (from < 0 || static_cast<std::uint64_t>(from) >= written) {
          return BpsFailure{BpsProblem::kTargetNotYetWritten, written, 0, at};
        }
        action.from = static_cast<std::uint64_t>(from);
        target_cursor = from + length;
        break;
      }
    }
    // Called before `written` advances, so the callback receives the offset where this action's
    // output begins.
    visit(action, written);
    written += action.length;
  }
  // Overshoot was refused action by action, so a mismatch here means too few bytes.
  if (written != header.target_size) {
    return BpsFailure{BpsProblem::kTargetIncomplete, header.target_size, written,
                      header.actions_end};
  }
  return std::nullopt;
}

}  // namespace

// `expected` and `found` change meaning with the problem: sizes, end offsets or checksums. For
// kTargetNotYetWritten, `expected` carries the count written so far. A new problem needs its case
// here to match what its failure site stores.
std::string describe(const BpsFailure& f) {
  auto n = [](std::uint64_t value) { return std::to_string(value); };
  auto at = "at byte " + n(f.at) + " of the patch";
  switch (f.problem) {
    case BpsProblem::kTooShort:
      return "the patch is " + n(f.found) + " bytes long; a BPS patch has at least " +
             n(f.expected) + ", so it is truncated or not a patch";
    case BpsProblem::kNotBps:
      return "not a BPS patch: it does not begin with \"BPS1\"";
    case BpsProblem::kPatchChecksum:
      return "the patch is damaged or truncated: its CRC32 is " +
             crc32_hex(static_cast<std::uint32_t>(f.found)) + ", it should be " +
             crc32_hex(static_cast<std::uint32_t>(f.expected));
    case BpsProblem::kTruncated:
      return "the patch is cut short: a field " + at + " runs into its checksums";
    case BpsProblem::kNumberTooLarge:
      return "the patch is damaged: a number " + at + " is longer than any size it may hold";
    case BpsProblem::kTargetTooLarge:
      return "the patch makes a file of " + n(f.found) + " bytes; this tool makes at most " +
             n(f.expected);
    case BpsProblem::kPastTargetEnd:
      return "the patch is damaged: the action " + at + " writes up to byte " + n(f.found) +
             " of a " + n(f.expected) + "-byte result";
    case BpsProblem::kPastSourceEnd:
      return "the patch is damaged: the action " + at + " reads up to byte " + n(f.found) +
             " of a " + n(f.expected) + "-byte original";
    case BpsProblem::kTargetNotYetWritten:
      return "the patch is damaged: the action " + at + " copies result bytes not yet written (" +
             n(f.expected) + " written so far)";
    case BpsProblem::kTargetIncomplete:
      return "the patch is damaged: its actions write " + n(f.found) + " bytes of a " +
             n(f.expected) + "-byte result";
    case BpsProblem::kSourceSize:
      return "the original has " + n(f.found) + " bytes; the patch is for one of " + n(f.expected);
    case BpsProblem::kSourceChecksum:
      return "the original's CRC32 is " + crc32_hex(static_cast<std::uint32_t>(f.found)) +
             "; the patch is for one whose CRC32 is " +
             crc32_hex(static_cast<std::uint32_t>(f.expected));
    case BpsProblem::kAlreadyApplied:
      return "the original already is the patch's result (CRC32 " +
             crc32_hex(static_cast<std::uint32_t>(f.found)) +
             "); the patch is for one whose CRC32 is " +
             crc32_hex(static_cast<std::uint32_t>(f.expected));
    case BpsProblem::kTargetChecksum:
      return "the patched result's CRC32 is " + crc32_hex(static_cast<std::uint32_t>(f.found)) +
             ", the patch says it should be " + crc32_hex(static_cast<std::uint32_t>(f.expected));
  }
  // Reached only by a value that matches no case above.
  return "the patch cannot be used";
}

// True for the problems apply_bps reports after the patch itself has passed its checks, when the
// file given as source does not fit.
bool blames_source(BpsProblem problem) {
  return problem == BpsProblem::kSourceSize || problem == BpsProblem::kSourceChecksum ||
         problem == BpsProblem::kAlreadyApplied;
}

// Needs no source, so it cannot tell whether the patch fits a given file. If an action fails,
// those already collected are dropped with `result`.
BpsResult<BpsPatch> decode_bps(std::span<const std::uint8_t> patch) {
  auto read = read_header(patch);
  if (!read)
    return read.error();
  const Header& header = read.value();
  BpsPatch result;
  result.source_size = header.source_size;
  result.target_size = header.target_size;
  auto metadata = patch.subspan(header.metadata_begin, header.metadata_size);
  result.metadata.assign(metadata.begin(), metadata.end());
  result.source_crc = header.source_crc;
  result.target_crc = header.target_crc;
  result.patch_crc = header.patch_crc;
  auto failed = walk_actions(patch, header, [&](const BpsAction& action, std::uint64_t) {
    result.actions.push_back(action);
  });
  if (failed)
    return *failed;
  return result;
}

BpsResult<rom::Bytes> apply_bps(std::span<const std::uint8_t> source,
                                std::span<const std::uint8_t> patch) {
  auto read = read_header(patch);
  if (!read)
    return read.error();
  const Header& header = read.value();
  // The whole patch is checked before the source is looked at or a byte is built.
  if (auto failed = walk_actions(patch, header, [](const BpsAction&, std::uint64_t) {})) {
    return *failed;
  }

  std::uint32_t source_crc = crc32(source);
  // The target is compared first, so a file that was already patched gets that message instead of
  // a plain mismatch. A patch whose source and target are identical never gets here, since its
  // source matches.
  if (source.size() != header.source_size || source_crc != header.source_crc) {
    if (source.size() == header.target_size && source_crc == header.target_crc) {
      return BpsFailure{BpsProblem::kAlreadyApplied, header.source_crc, source_crc, 0};
    }
    if (source.size() != header.source_size) {
      return BpsFailure{BpsProblem::kSourceSize, header.source_size, source.size(), 0};
    }
    return BpsFailure{BpsProblem::kSourceChecksum, header.source_crc, source_crc, 0};
  }

  // Sized in full at once, so the callback can write at any offset without the buffer moving.
  rom::Bytes target(static_cast<std::size_t>(header.target_size));
  // The result is ignored because the same patch and header passed this walk above, and the checks
  // do not depend on the callback.
  walk_actions(patch, header, [&](const BpsAction& action, std::uint64_t written) {
    auto out = target.begin() + static_cast<std::ptrdiff_t>(written);
    auto length = static_cast<std::ptrdiff_t>(action.length);
    switch (action.kind) {
      case BpsKind::kSourceRead:
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(written), length, out);
        break;
      case BpsKind::kTargetRead:
        std::copy_n(patch.begin() + static_cast<std::ptrdiff_t>(action.data_offset), length, out);
        break;
      case BpsKind::kSourceCopy:
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(action.from), length, out);
        break;
      case BpsKind::kTargetCopy:
        // One byte at a time: an overlapping copy repeats what it has just written.
        for (std::ptrdiff_t i = 0; i < length; ++i) {
          // With 5 bytes written, a copy of length 3 from offset 4 repeats byte 4 into offsets 5,
          // 6 and 7. A block copy could read offsets 5 and 6 before they are filled.
          out[i] = target[static_cast<std::size_t>(action.from) + static_cast<std::size_t>(i)];
        }
        break;
    }
  });

  // Actions can be well formed and still build the wrong bytes, so the result is returned only if
  // its checksum agrees.
  std::uint32_t target_crc = crc32(target);
  if (target_crc != header.target_crc) {
    return BpsFailure{BpsProblem::kTargetChecksum, header.target_crc, target_crc, 0};
  }
  return target;
}

}  // namespace rom
