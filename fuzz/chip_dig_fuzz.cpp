// CHIP_DIG's whole dialogue on fuzzed answers and fuzzed 10A/10B images.

#include <cstddef>
#include <cstdint>

#include "fuzz/dialogue_harness.h"
#include "maze_extractor/chip_dig.h"

namespace {

// The 11 header bytes as stored, then 992 cells that must all be tile codes.
bool level_file_ok(const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 11; i < bytes.size(); ++i) {
    if (bytes[i] > 63)
      return false;
  }
  return true;
}

const fuzz::Dialogue kDig{
    maze_extractor::chip_dig,
    {
        {0, "Maze not badly mauled.\n", ""},
        {0, "Maze probably garbled.\n", ""},
        {1, "\n", "Cannot locate "},
        {2, "The ROM files are damaged.  Exiting...\n", ""},
        {4, "\nNo answer: standard input has ended.  Exiting...\n", ""},
        {4, " bytes.  Exiting...\n", "\nNo answer: a line of standard input is longer than "},
        {5, ".  Exiting...\n", "Cannot read "},
        {6, ".  Exiting...\n", "Cannot write "},
        {7, ".  Exiting...\n", "Cannot write "},
    },
    {1003},
    {16384},
    level_file_ok,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_dialogue_input(kDig, data, size);
  return 0;
}
