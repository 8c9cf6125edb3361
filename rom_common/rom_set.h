// A ROM set as the game sees its mazes: the program pair 10A/10B with its maze directory and,
// when the user has them, the maze pair 5A/5B that CHIP_MAKE writes. Gives each of the 117
// mazes wherever its directory entry points:
//
// - an entry whose whole 32-bit value lies in 0x068000 to 0x06FFFF (where CHIP_MAKE points,
//   slot k at 0x068000 + 1024 k) is read from that offset of the 5A/5B pair image;
// - every other entry as CHIP_DIG reads it: its low 12 bits plus the bank base of the maze.
//
// Reading is safe on any bytes, as the decoder is. Nothing here reads files or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rom_common/maze_directory.h"
#include "rom_common/result.h"
#include "rom_common/rom_pair.h"

namespace rom {

// Where a maze's record lies.
struct RecordPlace {
  bool in_maze_pair = false;    // in 5A/5B; otherwise in 10A/10B
  std::uint32_t bank_base = 0;  // 10A/10B: the pair offset of the maze's bank
  std::size_t offset = 0;       // the record's pair offset in its own pair

  // The CHIP_MAKE slot (0 to 15) whose start the record lies at, if it does.
  std::optional<std::size_t> slot() const;
  // "10A/10B 0x1abc", "5A/5B slot 3", or "5A/5B 0x0c10" for an offset that starts no slot.
  std::string text() const;
};

struct SetMaze {
  int number = 0;           // 1 to 117
  std::uint32_t entry = 0;  // the whole directory entry
  RecordPlace place;
  // Whether the record could be read: false for a maze in 5A/5B when no 5A/5B pair is given.
  // `decoded` is then all zero.
  bool present = false;
  DecodedRecord decoded{};

  bool clean() const { return present && decoded.result.clean(); }
};

// A chip image with the name the user knows it by, for messages.
struct ChipFile {
  std::string name;
  std::span<const std::uint8_t> bytes;
};

// Whether an image of even size is its first half twice, as CHIP_MAKE writes 5A and 5B.
bool halves_equal(std::span<const std::uint8_t> image);

// What is wrong with two chip images as a 10A/10B pair (16384 bytes each), or nothing:
// "10A.bin: 16383 bytes; a 10A/10B image has 16384".
std::optional<std::string> program_chips_problem(const ChipFile& a, const ChipFile& b);

// What is wrong with two chip images as a 5A/5B pair as CHIP_MAKE writes it (32768 bytes each,
// the upper half repeating the lower), or nothing.
std::optional<std::string> maze_chips_problem(const ChipFile& a, const ChipFile& b);

// The images of a set by their place: 10A, 10B, then 5A, 5B.
inline constexpr std::size_t kSetImages = 4;

// What is wrong with an image of `size` bytes as image `image` (0 to 3) of a set, or nothing:
// "10A.bin: 16383 bytes; a 10A/10B image has 16384". For a file too large to read.
std::optional<std::string> set_image_size_problem(std::size_t image, const std::string& name,
                                                  std::uint64_t size);

// The size past which no file is an image of a set: 5A and 5B as CHIP_MAKE writes them.
inline constexpr std::size_t kLargestSetImage = 2 * kMazeChipSize;

// When a 10A/10B pair image reads with most of its mazes garbled, but with most clean taken
// the other way round (each even byte with the odd byte after it): "10A.bin and 10B.bin look
// swapped: 115 of 117 mazes read when taken the other way round (2 as given)", with the names
// of its A and B images. Nothing for a pair that reads as given, or not at all either way.
std::optional<std::string> swapped_warning(const RomPair& program, const std::string& name_a,
                                           const std::string& name_b);

// The 5A/5B pair image the game sees: the lower halves of the two chips interleaved. The chips
// must have passed maze_chips_problem.
RomPair maze_pair_from_chips(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

class RomSet {
 public:
  // The program pair (2 x 16384 bytes) and, when given, the maze pair image (2 x 16384 bytes).
  // Refuses (std::invalid_argument) pairs of other sizes.
  explicit RomSet(RomPair program, std::optional<RomPair> mazes = std::nullopt);

  // From chip images: 10A and 10B, then 5A and 5B or neither. A message naming the file for
  // images of the wrong size, or 5A/5B images whose halves differ.
  static Result<RomSet, std::string> from_chips(const ChipFile& a10, const ChipFile& b10,
                                                const ChipFile* a5 = nullptr,
                                                const ChipFile* b5 = nullptr);

  const RomPair& program() const { return program_; }
  const std::optional<RomPair>& mazes() const { return mazes_; }

  // Maze n, 1 to 117; refuses (std::out_of_range) any other number.
  SetMaze maze(int number) const;
  // All 117, maze 1 first.
  std::vector<SetMaze> all_mazes() const;

 private:
  RomPair program_;
  std::optional<RomPair> mazes_;
};

}  // namespace rom
