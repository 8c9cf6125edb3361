/*
 * Runs the patcher on standard input and output, returning its exit code.
 */
#include <iostream>

#include "attribute_patcher/chip_hero.h"

int main() {
  return patcher::chip_hero(std::cin, std::cout);
}
