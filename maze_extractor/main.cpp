#include "maze_extractor/chip_dig.h"
#include "rom_files/answers.h"

// Arguments are ignored: the program takes everything from its dialogue.
int main() {
  return maze_extractor::chip_dig(files::answers_in(), files::text_out());
}
