// CHIP_MAKE's whole dialogue on fuzzed answers and fuzzed level files.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/dialogue_harness.h"
#include "maze_builder/chip_make.h"

namespace {

// A new 5A or 5B holds its image twice; a new 10A or 10B has no such test.
bool chip_file_ok(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != 32768)
    return true;
  return std::equal(bytes.begin(), bytes.begin() + 16384, bytes.begin() + 16384);
}

const fuzz::Dialogue kMake{
    maze_builder::chip_make,
    {
        {0, "Enter the file name of ROM 5B:  ", ""},
        {1, "\n", "Cannot locate "},
        {2, "The ROM files are damaged.  Exiting...\n", ""},
        {4, "\nNo answer: standard input has ended.  Exiting...\n", ""},
        {4, " bytes.  Exiting...\n", "\nNo answer: a line of standard input is longer than "},
        {5, ".  Exiting...\n", "Cannot read "},
        {6, ".  Exiting...\n", "Cannot write "},
        {7, ".  Exiting...\n", "Cannot write "},
        {8, " bytes, a level file has 1003.  Exiting...\n", ""},
        {9, "\n", "Cannot locate "},
    },
    {32768, 32768, 16384, 16384},
    {1003, 16384},
    chip_file_ok,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_dialogue_input(kMake, data, size);
  return 0;
}
