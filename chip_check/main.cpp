#include <iostream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "chip_check/descriptor_stream.h"
#include "rom_files/binary_streams.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Images, patches and pictures pass through standard input and output (named -).
  files::use_binary_standard_streams();
  // Standard output through a buffer of our own, which keeps the reason of a failed write.
  chip_check::DescriptorBuf out_buffer(chip_check::kStandardOutputDescriptor);
  std::ostream out(&out_buffer);
  return chip_check::chip_check(args, std::cin, out, std::cerr);
}
