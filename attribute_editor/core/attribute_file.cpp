/*
 * Converts box positions to attribute file bytes, file bytes to a full-size array, and unsuitable
 * bytes to messages for the user. The parser accepts any length and judges nothing, so a caller
 * that needs a valid file asks for the faults first.
 */
#include "attribute_editor/core/attribute_file.h"

#include <algorithm>
#include <string_view>

#include "attribute_editor/core/choices.h"

namespace attributes {

AttributeFile attribute_file_from_selection(std::span<const int, kAttributeFileSize> positions) {
  AttributeFile file{};
  for (std::size_t n = 0; n < kAttributeFileSize; ++n) {
    // The mask keeps the low 8 bits: 3 stays 3, and -1 becomes 255, which is NoChoice.
    file[n] = static_cast<std::uint8_t>(positions[n] & 0xFF);
  }
  return file;
}

AttributeFile parse_attribute_file(std::span<const std::uint8_t> bytes) {
  AttributeFile file;
  // Filled before the copy, so that a 20-byte file leaves bytes 20 to 23 at NoChoice.
  file.fill(NoChoice);
  std::copy_n(bytes.begin(), std::min(bytes.size(), kAttributeFileSize), file.begin());
  return file;
}

namespace {

// "Verivod Shot Power": a box's caption with its runs of spaces made one.
std::string box_name(std::string_view caption) {
  std::string name;
  for (char c : caption) {
    if (c != ' ' || name.empty() || name.back() != ' ')
      name += c;
  }
  return name;
}

}  // namespace

std::vector<AttributeFault> attribute_file_faults(std::span<const std::uint8_t> bytes) {
  std::vector<AttributeFault> faults;
  if (bytes.size() != kAttributeFileSize) {
    // A caller may have stopped reading at 25 bytes, so for a longer file the exact length is not
    // claimed.
    std::string size = bytes.size() > kAttributeFileSize
                           ? "more than " + std::to_string(kAttributeFileSize)
                           : std::to_string(bytes.size());
    faults.push_back({AttributeFault::Kind::kSize, 0,
                      size + (bytes.size() == 1 ? " byte" : " bytes") + "; an attribute file has " +
                          std::to_string(kAttributeFileSize)});
  }
  for (std::size_t n = 0; n < std::min(bytes.size(), kAttributeFileSize); ++n) {
    const AttributeBox& box = kAttributeBoxes[n];
    // The limit depends on the box: 7 is a position in the eight speed items but a fault in the
    // seven armor items.
    if (bytes[n] == NoChoice || bytes[n] < box.items.size())
      continue;
    faults.push_back({AttributeFault::Kind::kNotAPosition, n,
                      "byte " + std::to_string(n) + " (" + box_name(box.caption) + ") is " +
                          std::to_string(bytes[n]) + "; its list has positions 0 to " +
                          std::to_string(box.items.size() - 1) + ", and " +
                          std::to_string(NoChoice) + " for no choice"});
  }
  return faults;
}

}  // namespace attributes
