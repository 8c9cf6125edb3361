/*
 * Checks chip images, joins them into pairs and decodes a maze from whichever pair its directory
 * entry points into. RomSet::from_chips runs the size and half checks before it interleaves, so
 * the constructor's own size test matters to callers that pass ready-made pairs. Problems with the
 * user's images come back as messages; wrong arguments throw. swapped_warning builds temporary
 * sets and compares both chip orders by how many mazes decode cleanly.
 */
#include "rom_common/rom_set.h"

#include <algorithm>
#include <stdexcept>

#include "rom_common/maze_slots.h"

namespace rom {

namespace {

std::optional<std::string> size_problem(const std::string& name, std::uint64_t size,
                                        std::size_t wanted, const char* kind) {
  if (size == wanted)
    return std::nullopt;
  return name + ": " + std::to_string(size) + " bytes; a " + kind + " image has " +
         std::to_string(wanted);
}

std::optional<std::string> size_problem(const ChipFile& chip, std::size_t size, const char* kind) {
  return size_problem(chip.name, chip.bytes.size(), size, kind);
}

// The set is built without a 5A/5B pair, so a maze whose entry points there counts as not clean. A
// pair of another size than 10A/10B's makes the RomSet constructor throw.
int clean_mazes(const RomPair& program) {
  const RomSet set(program);
  int clean = 0;
  for (int number = 1; number <= kMazeCount; ++number)
    clean += set.maze(number).clean() ? 1 : 0;
  return clean;
}

}  // namespace

std::optional<std::size_t> RecordPlace::slot() const {
  if (!in_maze_pair)
    return std::nullopt;
  return slot_at(kMazeImageAddress + static_cast<std::uint32_t>(offset));
}

std::string RecordPlace::text() const {
  if (!in_maze_pair)
    return "10A/10B 0x" + hex_digits(offset, 4);
  if (auto k = slot())
    return "5A/5B slot " + std::to_string(*k);
  return "5A/5B 0x" + hex_digits(offset, 4);
}

// An empty image passes, since its two empty halves are equal.
bool halves_equal(std::span<const std::uint8_t> image) {
  if (image.size() % 2 != 0)
    return false;
  auto half = static_cast<std::ptrdiff_t>(image.size() / 2);
  return std::equal(image.begin(), image.begin() + half, image.begin() + half);
}

std::optional<std::string> program_chips_problem(const ChipFile& a, const ChipFile& b) {
  if (auto problem = size_problem(a, kProgramChipSize, "10A/10B"))
    return problem;
  return size_problem(b, kProgramChipSize, "10A/10B");
}

std::optional<std::string> maze_chips_problem(const ChipFile& a, const ChipFile& b) {
  // Both sizes are tested before either image's halves, so the 32768 in the second message is true
  // by then.
  for (const ChipFile* chip : {&a, &b}) {
    if (auto problem = size_problem(*chip, 2 * kMazeChipSize, "5A/5B"))
      return problem;
  }
  for (const ChipFile* chip : {&a, &b}) {
    if (!halves_equal(chip->bytes)) {
      return chip->name +
             ": 32768 bytes whose halves differ; a 5A/5B image as CHIP_MAKE writes it holds its "
             "16384 bytes twice";
    }
  }
  return std::nullopt;
}

std::optional<std::string> set_image_size_problem(std::size_t image, const std::string& name,
                                                  std::uint64_t size) {
  if (image < 2)
    return size_problem(name, size, kProgramChipSize, "10A/10B");
  return size_problem(name, size, 2 * kMazeChipSize, "5A/5B");
}

std::optional<std::string> swapped_warning(const RomPair& program, const std::string& name_a,
                                           const std::string& name_b) {
  const int as_given = clean_mazes(program);
  // Counts are doubled to compare with half of an odd total: of 117 mazes, 59 clean ones (118) end
  // the check here and 58 (116) let it go on.
  if (2 * as_given >= kMazeCount)
    return std::nullopt;
  RomPair swapped = program;
  for (std::size_t at = 0; at + 1 < swapped.size(); at += 2) {
    swapped.set_byte(at, program.byte(at + 1));
    swapped.set_byte(at + 1, program.byte(at));
  }
  const int clean_swapped = clean_mazes(swapped);
  // The other order needs a majority of its own, so a pair garbled both ways gives no warning.
  if (2 * clean_swapped <= kMazeCount)
    return std::nullopt;
  return name_a + " and " + name_b + " look swapped: " + std::to_string(clean_swapped) + " of " +
         std::to_string(kMazeCount) + " mazes read when taken the other way round (" +
         std::to_string(as_given) + " as given)";
}

RomPair maze_pair_from_chips(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Dropping the upper halves loses nothing once they are known to repeat the lower ones; first()
  // needs at least kMazeChipSize bytes in each span.
  return RomPair::from_chips(a.first(kMazeChipSize), b.first(kMazeChipSize));
}

RomSet::RomSet(RomPair program, std::optional<RomPair> mazes)
    : program_(std::move(program)), mazes_(std::move(mazes)) {
  // Tests the members, as the parameters have been moved from by now.
  if (program_.size() != 2 * kProgramChipSize || (mazes_ && mazes_->size() != 2 * kMazeChipSize))
    throw std::invalid_argument("a ROM set is a 10A/10B pair and a 5A/5B pair image");
}

Result<RomSet, std::string> RomSet::from_chips(const ChipFile& a10, const ChipFile& b10,
                                               const ChipFile* a5, const ChipFile* b5) {
  if (auto problem = program_chips_problem(a10, b10))
    return *problem;
  RomPair program = RomPair::from_chips(a10.bytes, b10.bytes);
  // One maze chip without the other counts as neither and is not checked.
  if (!a5 || !b5)
    return RomSet(std::move(program));
  if (auto problem = maze_chips_problem(*a5, *b5))
    return *problem;
  return RomSet(std::move(program), maze_pair_from_chips(a5->bytes, b5->bytes));
}

SetMaze RomSet::maze(int number) const {
  auto bank = bank_of(number);
  if (!bank)
    throw std::out_of_range("maze " + std::to_string(number) + " is not 1 to 117");
  SetMaze maze;
  maze.number = number;
  maze.entry = program_.long_word(directory_entry_offset(number));
  if (auto offset = maze_image_offset(maze.entry)) {
    maze.place = {true, 0, *offset};
    // Without a 5A/5B pair the maze still gets its number, entry and place, but there is no
    // falling back to 10A/10B.
    maze.present = mazes_.has_value();
    if (maze.present)
      maze.decoded = decode_record(*mazes_, *offset);
    return maze;
  }
  // The unchecked dereference relies on bank_of having accepted the number above.
  maze.place = {false, bank->base, *maze_record_offset(program_, number)};
  maze.present = true;
  maze.decoded = decode_record(program_, maze.place.offset);
  return maze;
}

std::vector<SetMaze> RomSet::all_mazes() const {
  std::vector<SetMaze> mazes;
  mazes.reserve(kMazeCount);
  for (int number = 1; number <= kMazeCount; ++number)
    mazes.push_back(maze(number));
  return mazes;
}

}  // namespace rom
