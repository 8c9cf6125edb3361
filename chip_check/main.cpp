#include <iostream>
#include <string>
#include <vector>

#include "chip_check/chip_check.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return chip_check::chip_check(args, std::cout, std::cerr);
}
