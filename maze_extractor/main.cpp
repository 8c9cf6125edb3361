#include <iostream>

#include "maze_extractor/chip_dig.h"

// Arguments are ignored: the program takes everything from its dialogue.
int main() {
  return maze_extractor::chip_dig(std::cin, std::cout);
}
