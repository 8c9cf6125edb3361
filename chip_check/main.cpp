#include <iostream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"
#include "chip_check/descriptor_stream.h"
#include "rom_files/answers.h"
#include "rom_files/binary_streams.h"
#include "rom_files/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = files::program_arguments(argc, argv);
  // Images, patches and pictures pass through standard input and output (named -); standard
  // error ends its lines as standard output does.
  files::use_binary_standard_streams();
  files::use_binary_standard_error();
#ifdef _WIN32
  // cmd and PowerShell hand wildcards and /? over as typed.
  auto words = chip_check::windows_words(std::move(args));
  if (!words) {
    files::text_err() << "CHIP_CHECK: " << words.error().path << ": " << words.error().reason()
                      << '\n';
    return chip_check::kExitBadInput;
  }
  args = std::move(words.value());
#endif
  // Standard output through a buffer of our own, which keeps the reason of a failed write.
  chip_check::DescriptorBuf out_buffer(chip_check::kStandardOutputDescriptor);
  std::ostream out(&out_buffer);
  return chip_check::chip_check(args, std::cin, out, files::text_err());
}
