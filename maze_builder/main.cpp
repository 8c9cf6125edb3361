/*
 * Hands chip_make its two streams and exits with its result.
 */
#include "maze_builder/chip_make.h"
#include "rom_files/answers.h"

int main() {
  return maze_builder::chip_make(files::answers_in(), files::text_out());
}
