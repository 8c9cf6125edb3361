#include "chip_check/pair_input.h"

#include "chip_check/chip_check.h"
#include "chip_check/image_report.h"

namespace chip_check {

Pair read_maze_pair(Run& run, const std::string& name_a, const std::string& name_b,
                    bool program_only) {
  rom::Bytes a = run.read(name_a);
  rom::Bytes b = run.read(name_b);
  const std::string kinds = program_only ? "a 10A/10B image has 16384"
                                         : "a 10A/10B image has 16384 and a 5A/5B image 32768";
  for (const auto* chip : {&a, &b}) {
    const std::string name = input_name(chip == &a ? name_a : name_b);
    bool known = chip->size() == rom::kProgramChipSize ||
                 (!program_only && chip->size() == 2 * rom::kMazeChipSize);
    if (!known) {
      run.fail(kExitBadInput, name + ": " + std::to_string(chip->size()) + " bytes; " + kinds);
    }
  }
  if (a.size() != b.size()) {
    run.fail(kExitBadInput, input_name(name_a) + " has " + std::to_string(a.size()) +
                                " bytes and " + input_name(name_b) + " " +
                                std::to_string(b.size()) +
                                "; the two images of a pair have one size");
  }
  if (a.size() == rom::kProgramChipSize)
    return {rom::RomPair::from_chips(a, b), true};
  for (const auto* chip : {&a, &b}) {
    if (!halves_equal(*chip)) {
      run.fail(kExitBadInput,
               input_name(chip == &a ? name_a : name_b) +
                   ": 32768 bytes whose halves differ; a 5A/5B image as CHIP_MAKE writes it "
                   "holds its 16384 bytes twice");
    }
  }
  auto half = static_cast<std::ptrdiff_t>(rom::kMazeChipSize);
  rom::Bytes low_a(a.begin(), a.begin() + half);
  rom::Bytes low_b(b.begin(), b.begin() + half);
  return {rom::RomPair::from_chips(low_a, low_b), false};
}

}  // namespace chip_check
