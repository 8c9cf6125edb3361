#include "attribute_editor/core/attribute_file.h"

#include <algorithm>

namespace attributes {

AttributeFile attribute_file_from_selection(std::span<const int, kAttributeFileSize> positions) {
  AttributeFile file{};
  for (std::size_t n = 0; n < kAttributeFileSize; ++n) {
    file[n] = static_cast<std::uint8_t>(positions[n] & 0xFF);
  }
  return file;
}

AttributeFile parse_attribute_file(std::span<const std::uint8_t> bytes) {
  AttributeFile file;
  file.fill(NoChoice);
  std::copy_n(bytes.begin(), std::min(bytes.size(), kAttributeFileSize), file.begin());
  return file;
}

}  // namespace attributes
