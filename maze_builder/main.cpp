/*
 * Runs the CHIP_MAKE dialogue on the standard streams, returning its exit code.
 */
#include <iostream>

#include "maze_builder/chip_make.h"

int main() {
  return maze_builder::chip_make(std::cin, std::cout);
}
