// CHIP_HERO's whole dialogue on fuzzed answers and fuzzed attribute files and images.

#include <cstddef>
#include <cstdint>

#include "attribute_patcher/chip_hero.h"
#include "fuzz/dialogue_harness.h"

namespace {

// The exit check passes when the output ends with the first text and holds the second of any row
// with that exit code. Size choice 0 makes a fuzzed file 24 bytes, 1 makes it 32768, others leave
// it raw.
const fuzz::Dialogue kHero{
    patcher::chip_hero,
    {
        {0, "Enter a name for the new ROM 6B:  ", ""},
        {1, "\n", "Cannot locate "},
        {2, "The ROM files are damaged.  Exiting...\n", ""},
        {3, "\n", "Cannot locate "},
        {4, "\nNo answer: standard input has ended.  Exiting...\n", ""},
        {4, " bytes.  Exiting...\n", "\nNo answer: a line of standard input is longer than "},
        {5, ".  Exiting...\n", "Cannot read "},
        {6, ".  Exiting...\n", "Cannot write "},
        {7, ".  Exiting...\n", "Cannot write "},
    },
    {32768, 32768},
    {24, 32768},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Must come before the first input, because the harness writes its files by relative names.
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_dialogue_input(kHero, data, size);
  return 0;
}
