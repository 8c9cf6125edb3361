// CHIP_CHECK's BPS patch reader and applier on arbitrary patches, and its writer's round trip.
//
// Input, taken three ways:
// - as a patch, as it stands: decoding it never reads outside it, and whatever it accepts is
//   sound (the actions write the target exactly, every copy reads what is there);
// - as a patch with its own CRC made right, and once decoded, its source CRC too, so the
//   actions are applied to a source of the declared size (unless that is above 256 KiB);
// - split by its first byte into a source and a target: the patch written for them turns that
//   source back into exactly that target;
// - for one input in sixteen (by its last byte), the same pair after a long stretch of bytes that
//   match nothing, where the writer no longer looks at every offset: still exactly that
//   target.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "rom_common/bps.h"
#include "rom_common/bps_writer.h"
#include "rom_common/checksums.h"

namespace {

using fuzz::require;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kLargestApplied = 1 << 18;
constexpr unsigned kStretchEvery = 16;
// Past the writer's full search by enough for its step to grow past 4 within the noise.
constexpr std::size_t kStretch = rom::kBpsFullSearch + 64 * (1 + 2 + 3 + 4 + 5);

void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void fix_patch_crc(Bytes& patch) {
  std::size_t body = patch.size() - 4;
  put_le32(patch, body, rom::crc32(std::span(patch.data(), body)));
}

// What an accepted patch must be, whatever bytes it came from.
void check_decoded(const rom::BpsPatch& patch, std::size_t patch_size) {
  std::uint64_t written = 0;
  for (const rom::BpsAction& action : patch.actions) {
    require(action.length >= 1, "every action writes at least one byte");
    require(action.length <= patch.target_size - written, "no action writes past the target");
    switch (action.kind) {
      case rom::BpsKind::kSourceRead:
        require(written + action.length <= patch.source_size, "a source read stays in the source");
        break;
      case rom::BpsKind::kTargetRead:
        require(action.data_offset + action.length <= patch_size - 12,
                "a target read's bytes lie in the patch, before its checksums");
        break;
      case rom::BpsKind::kSourceCopy:
        require(action.from + action.length <= patch.source_size,
                "a source copy stays in the source");
        break;
      case rom::BpsKind::kTargetCopy:
        require(action.from < written, "a target copy reads only what is already written");
        break;
    }
    written += action.length;
  }
  require(written == patch.target_size, "the actions write the whole target");
}

void patch_as_given(const Bytes& patch) {
  auto decoded = rom::decode_bps(patch);
  if (decoded)
    check_decoded(decoded.value(), patch.size());
}

// Bytes that tell their offsets apart. Kept out of the coverage: the loop says nothing about
// the code under test and would only slow every run down.
__attribute__((no_sanitize("coverage"))) Bytes source_of(std::size_t size) {
  Bytes source(size);
  for (std::size_t i = 0; i < size; ++i)
    source[i] = static_cast<std::uint8_t>(i * 31);
  return source;
}

void patch_made_consistent(Bytes patch) {
  if (patch.size() < 12)
    return;
  fix_patch_crc(patch);
  auto decoded = rom::decode_bps(patch);
  if (!decoded)
    return;
  const rom::BpsPatch& read = decoded.value();
  check_decoded(read, patch.size());
  if (read.source_size > kLargestApplied || read.target_size > kLargestApplied)
    return;

  const Bytes source = source_of(read.source_size);
  put_le32(patch, patch.size() - 12, rom::crc32(source));
  fix_patch_crc(patch);
  auto applied = rom::apply_bps(source, patch);
  if (applied) {
    require(applied.value().size() == read.target_size, "the result has the declared size");
    require(rom::crc32(applied.value()) == read.target_crc, "the result has the declared CRC");
  }
}

void round_trip(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return;
  std::size_t split = std::min<std::size_t>(size - 1, data[0] * (size - 1) / 255);
  Bytes source(data + 1, data + 1 + split);
  Bytes target(data + 1 + split, data + size);
  rom::Bytes patch = rom::create_bps(source, target);
  auto decoded = rom::decode_bps(patch);
  require(decoded.ok(), "a written patch reads back");
  auto applied = rom::apply_bps(source, patch);
  require(applied && applied.value() == target, "a written patch gives back its target");
}

// Bytes that match nothing in particular, the same on every run. Kept out of the coverage.
__attribute__((no_sanitize("coverage"))) Bytes noise_of(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

void round_trip_after_a_stretch(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return;
  std::size_t split = std::min<std::size_t>(size - 1, data[0] * (size - 1) / 255);
  Bytes source = noise_of(kStretch, 1);
  source.insert(source.end(), data + 1, data + 1 + split);
  Bytes target = noise_of(kStretch, 2);
  target.insert(target.end(), data + 1 + split, data + size);
  target.insert(target.end(), source.end() - static_cast<std::ptrdiff_t>(split), source.end());
  rom::Bytes patch = rom::create_bps(source, target);
  auto applied = rom::apply_bps(source, patch);
  require(applied && applied.value() == target, "a patch past a long stretch gives its target");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes patch(data, data + size);
  patch_as_given(patch);
  patch_made_consistent(patch);
  round_trip(data, size);
  // The stretch costs the writer over 4096 searches of noise whatever the input, and says the
  // same of every input but its tail: one input in sixteen, told by its last byte, takes it, so
  // the fuzzer still steers there and the others run many times as fast.
  if (size > 0 && data[size - 1] % kStretchEvery == 0)
    round_trip_after_a_stretch(data, size);
  return 0;
}
