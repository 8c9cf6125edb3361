// Patches in the BPS format: the changes that turn one file (the source) into another (the
// target), so that a maze set or a hero tweak can be shared without the game's own ROMs.
//
// A patch is "BPS1", then the source size, the target size and the metadata size as varints,
// the metadata, a list of actions that write the target from its start to its end, and three
// CRC-32s (little-endian): of the source, of the target, and of the patch up to that last one.
// An action is one varint, ((length - 1) << 2) | kind:
//   SourceRead  copies `length` source bytes from the current target offset;
//   TargetRead  copies `length` bytes that follow it in the patch;
//   SourceCopy  is followed by a signed varint that moves a source cursor, then copies from it;
//   TargetCopy  likewise with a cursor into the target written so far (it may overlap).
// A signed varint holds (|n| << 1) | (n < 0).
//
// The reader is safe on any input: every read of the patch is bounded by its length, every
// number is refused before it could overflow, and every action is checked against the sizes
// before a byte is copied, so no input makes it read or write outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "rom_common/file_io.h"

namespace chip_check {

// The largest target a patch may declare. Chip images are far smaller; the bound keeps a tiny
// hostile patch from asking for gigabytes.
inline constexpr std::uint64_t kMaxPatchTarget = std::uint64_t{64} << 20;

enum class BpsKind : std::uint8_t {
  SourceRead = 0,
  TargetRead = 1,
  SourceCopy = 2,
  TargetCopy = 3
};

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
  TooShort,             // found: the patch's size
  NotBps,               // the first four bytes are not "BPS1"
  PatchChecksum,        // expected: the stored CRC, found: the CRC of the bytes
  Truncated,            // a field at `at` runs into the checksums
  NumberTooLarge,       // a varint at `at` is longer than any size this reader takes
  TargetTooLarge,       // found: the declared target size
  PastTargetEnd,        // the action at `at` writes beyond the declared target size
  PastSourceEnd,        // the action at `at` reads beyond the declared source size
  TargetNotYetWritten,  // the TargetCopy at `at` reads target bytes not written yet
  TargetIncomplete,     // expected: the target size, found: the bytes the actions write
  SourceSize,           // expected: the patch's source size, found: the given source's
  SourceChecksum,       // expected: the patch's source CRC, found: the given source's
  AlreadyApplied,       // the given source already is the patch's target
  TargetChecksum,       // expected: the patch's target CRC, found: that of the result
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
using BpsResult = std::variant<T, BpsFailure>;

// Reads and checks a whole patch: its magic, its own CRC, every field, and every action
// against the sizes it declares. Gives every field, or the first fault found.
BpsResult<BpsPatch> decode_bps(std::span<const std::uint8_t> patch);

// Applies a patch to a source. Refuses a corrupt patch, a source of another size or CRC, and a
// result whose CRC is not the patch's target CRC; gives the whole target or nothing.
BpsResult<rom::Bytes> apply_bps(std::span<const std::uint8_t> source,
                                std::span<const std::uint8_t> patch);

// A patch that turns source into target, as short as its matching finds: runs the source has
// at the same offset, matches anywhere in the source and repeats in the target are copied,
// the rest is carried in the patch. Refuses (std::length_error) a target above kMaxPatchTarget.
rom::Bytes create_bps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                      std::string_view metadata = {});

// The varint codes, for the reader, the writer and tests that build patches by hand.
void append_varint(rom::Bytes& out, std::uint64_t value);
void append_signed_varint(rom::Bytes& out, std::int64_t value);

}  // namespace chip_check
