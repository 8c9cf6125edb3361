#include "rom_common/io_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The device that a refused name leads to, as the message names it.
TEST(IoError, ADeviceIsNamedAsTheSystemReadsTheName) {
  struct Case {
    std::string path;
    std::string device;  // empty: no part is one
  };
  const Case cases[] = {
      {"aux.png", "AUX"},
      {"Com1", "COM1"},
      {"lpt9.tar.gz", "LPT9"},
      {"Aux .png", "AUX"},
      {"prn...", "PRN"},
      {"conin$", "CONIN$"},
      {"CONOUT$.txt", "CONOUT$"},
      {"com\xC2\xB9.png", "COM\xC2\xB9"},
      {"LPT\xC2\xB3", "LPT\xC2\xB3"},
      {"aux:stream", "AUX"},
      // Folders first, either separator.
      {"out\\com2\\maze.lvl", "COM2"},
      {"C:/pictures/nul/aux.png", "NUL"},
      {"auxiliary.png", ""},
      {"com10", ""},
      {"com0", ""},
      {"my aux.png", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rom::device_in_name(c.path).value_or(""), c.device) << c.path;
    if (!c.device.empty()) {
      EXPECT_EQ((rom::IoError{c.path, "open", rom::kErrorIsDevice}.reason()),
                c.device + " is a device, not a file");
    }
  }
  EXPECT_EQ((rom::IoError{"", "locate", rom::kErrorIsDevice}.reason()),
            "the name is a device, not a file");
}

}  // namespace
