/*
 * Runs the dialogue on the shared streams and returns its code.
 */
#include "attribute_patcher/chip_hero.h"
#include "rom_files/answers.h"

int main() {
  return patcher::chip_hero(files::answers_in(), files::text_out());
}
