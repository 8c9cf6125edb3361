// Reading BPS patches (the format: bps_format.h): checking one field by field and applying it.
//
// The reader is safe on any input: every read of the patch is bounded by its length, every
// number is refused before it could overflow, and every action is checked against the sizes
// before a byte is copied, so no input makes it read or write outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rom_common/bps_format.h"
#include "rom_common/bytes.h"
#include "rom_common/result.h"

namespace rom {

struct BpsAction {
  BpsKind kind;
  std::uint64_t length;         // bytes written to the target, at least 1
  std::int64_t relative = 0;    // SourceCopy, TargetCopy: the cursor's move, as stored
  std::uint64_t from = 0;       // SourceCopy, TargetCopy: the offset copied from
  std::size_t data_offset = 0;  // TargetRead: where its bytes lie in the patch
};

struct BpsPatch {
  std::uint64_t source_size = 0;
  std::uint64_t target_size = 0;
  std::string metadata;
  std::vector<BpsAction> actions;
  std::uint32_t source_crc = 0;
  std::uint32_t target_crc = 0;
  std::uint32_t patch_crc = 0;
};

enum class BpsProblem {
  kTooShort,             // expected: the smallest patch's size, found: the patch's size
  kNotBps,               // the first four bytes are not "BPS1"
  kPatchChecksum,        // expected: the stored CRC, found: the CRC of the bytes
  kTruncated,            // a field at `at` runs into the checksums
  kNumberTooLarge,       // a varint at `at` is longer than any size this reader takes
  kTargetTooLarge,       // expected: kMaxPatchTarget, found: the declared target size
  kPastTargetEnd,        // the action at `at` writes beyond the target size (expected) to found
  kPastSourceEnd,        // the action at `at` reads beyond the source size (expected) to found
  kTargetNotYetWritten,  // the TargetCopy at `at` reads target bytes not written yet (expected)
  kTargetIncomplete,     // expected: the target size, found: the bytes the actions write
  kSourceSize,           // expected: the patch's source size, found: the given source's
  kSourceChecksum,       // expected: the patch's source CRC, found: the given source's
  kAlreadyApplied,       // the given source already is the patch's target
  kTargetChecksum,       // expected: the patch's target CRC, found: that of the result
};

struct BpsFailure {
  BpsProblem problem;
  std::uint64_t expected = 0;
  std::uint64_t found = 0;
  std::size_t at = 0;  // offset in the patch, where it matters
};

// One sentence that says what was expected and what was found, for the user.
std::string describe(const BpsFailure& failure);

// True when the failure is the source's fault (a wrong original), not the patch's.
bool blames_source(BpsProblem problem);

template <class T>
using BpsResult = rom::Result<T, BpsFailure>;

// Reads and checks a whole patch: its magic, its own CRC, every field, and every action
// against the sizes it declares. Gives every field, or the first fault found.
BpsResult<BpsPatch> decode_bps(std::span<const std::uint8_t> patch);

// Applies a patch to a source. Refuses a corrupt patch, a source of another size or CRC, and a
// result whose CRC is not the patch's target CRC; gives the whole target or nothing.
BpsResult<rom::Bytes> apply_bps(std::span<const std::uint8_t> source,
                                std::span<const std::uint8_t> patch);

}  // namespace rom
