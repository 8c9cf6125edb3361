// The attribute file that the attribute editor writes and the attribute patcher reads: 24 bytes,
// each the list position chosen in one of the editor's boxes, NoChoice where none was chosen.
// Plain C++, no Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace attributes {

inline constexpr std::size_t kAttributeFileSize = 24;

// The byte of a box in which no list item is selected; the patcher leaves its attribute alone.
inline constexpr std::uint8_t NoChoice = 255;

// Byte n belongs to ComboBox(n + 1): six groups of four (speed, extra speed, armor, extra armor,
// shot power, extra shot power), heroes in the order Verivod, Valkyrie, Wizard, Elf.
using AttributeFile = std::array<std::uint8_t, kAttributeFileSize>;

// Takes the selected position of each box in byte order, -1 where nothing is selected (as the
// window toolkit reports it). Gives the file's bytes: the low 8 bits of each position, so -1
// becomes NoChoice. Refuses nothing.
AttributeFile attribute_file_from_selection(std::span<const int, kAttributeFileSize> positions);

// Takes the bytes of a file as read, of any length. Gives its first 24 bytes; bytes missing from
// a short file are NoChoice, bytes after the 24th are ignored. Never reads outside `bytes`.
AttributeFile parse_attribute_file(std::span<const std::uint8_t> bytes);

// What keeps bytes from being an attribute file that the editor can show.
struct AttributeFault {
  enum class Kind {
    kSize,          // not exactly 24 bytes
    kNotAPosition,  // a byte that is neither a position of its box's list nor NoChoice
  };
  Kind kind;
  std::size_t byte = 0;  // for kNotAPosition: which byte, 0 to 23
  std::string text;      // for the user, without the file's name or a full stop
};

// Every fault of a file whose bytes are `bytes`: its size first ("23 bytes; an attribute file
// has 24"), then each byte out of its list's range, in byte order ("byte 2 (Wizard Speed) is
// 8; its list has positions 0 to 7, and 255 for no choice"). Of a longer file only the first
// 25 bytes matter, so a reader may stop there: the first 24 are checked and the size is "more
// than 24 bytes". The armor bytes are checked like any other, though no box shows them. Empty
// for a file the editor shows. Never reads outside `bytes`.
std::vector<AttributeFault> attribute_file_faults(std::span<const std::uint8_t> bytes);

}  // namespace attributes
