// IPS patches on arbitrary input, taken two ways:
// - as a patch, applied to a file of 4 KiB: decoding never reads outside it, and the result
//   holds every record's bytes where the record puts them (unless a later record covers them);
// - split by its first byte into an original and a modified file: the patch written for them
//   turns that original into exactly the modified file, with no record at the end marker's
//   offset.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "rom_common/ips.h"

namespace {

using fuzz::require;
using Bytes = std::vector<std::uint8_t>;

void as_patch(std::span<const std::uint8_t> patch) {
  const Bytes original(4096, 0x5A);
  auto decoded = rom::decode_ips(patch);
  auto applied = rom::apply_ips(original, patch);
  require(decoded.ok() == applied.ok(), "a patch decoded is a patch applied");
  if (!applied)
    return;
  const auto& records = decoded.value().records;
  if (!decoded.value().truncate && !records.empty()) {
    const rom::IpsRecord& last = records.back();
    require(applied.value().bytes.size() >= last.offset + std::size_t{last.length},
            "the result holds the last record");
    for (std::size_t i = 0; i < last.length; ++i) {
      const std::uint8_t expected = last.rle ? last.value : patch[last.data_offset + i];
      require(applied.value().bytes[last.offset + i] == expected, "the last record's bytes");
    }
  }
}

void round_trip(std::span<const std::uint8_t> input) {
  if (input.empty())
    return;
  const std::size_t split = 1 + (input.size() - 1) * input[0] / 255;
  const Bytes original(input.begin() + 1, input.begin() + static_cast<std::ptrdiff_t>(split));
  const Bytes modified(input.begin() + static_cast<std::ptrdiff_t>(split), input.end());
  auto patch = rom::create_ips(original, modified);
  require(patch.ok(), "files within 16 MiB make a patch");
  auto applied = rom::apply_ips(original, patch.value());
  require(applied.ok() && applied.value().bytes == modified, "the patch makes the modified file");
  const auto decoded = rom::decode_ips(patch.value());
  require(decoded.ok(), "a patch written reads back");
  for (const rom::IpsRecord& record : decoded.value().records)
    require(record.offset != rom::kIpsEofOffset, "no record at the end marker's offset");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  as_patch(input);
  round_trip(input);
  return 0;
}
