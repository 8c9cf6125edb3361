// CHIP_CHECK's words for a file it could not read or write: the name, what the user asked of
// the file, the reason, and a write's note.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "chip_check/run.h"

namespace {

// The system's words for a reason, which differ between C libraries.
std::string reason(int code) {
  // Copied into a string at once, because a later strerror call may overwrite the buffer it
  // returns.
  return std::strerror(code);
}

// Every case shares one path, so the expected lines differ only by the reason and the note.
files::WriteError write_error(std::string action, int code, std::string detail, std::string note) {
  files::WriteError error;
  error.path = "out/new10A.bin";
  error.action = std::move(action);
  error.code = code;
  error.detail = std::move(detail);
  error.note = std::move(note);
  return error;
}

TEST(FailureLine, AWriteSaysWriteWhicheverStepFailedAndEndsWithItsNote) {
  struct Case {
    const char* name;
    files::WriteError error;
    std::string line;
  };
  // The rename case expects "cannot write", so the failed step stays out of the line. Its note
  // follows a full stop and two spaces, and keeps its own trailing spaces. In the last case the
  // detail replaces the system's words for EAGAIN.
  const Case cases[] = {
      {"no note", write_error("write", ENOSPC, "", ""),
       "out/new10A.bin: cannot write: " + reason(ENOSPC)},
      {"a rename, with the note of a kept file",
       write_error("rename", EIO, "", "The old out/new10A.bin is kept as out/.k1.  "),
       "out/new10A.bin: cannot write: " + reason(EIO) +
           ".  The old out/new10A.bin is kept as out/.k1.  "},
      {"a reason in words", write_error("write", EAGAIN, "it took no byte for 2 seconds", ""),
       "out/new10A.bin: cannot write: it took no byte for 2 seconds"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chip_check::cannot_write(c.error), c.line) << c.name;
}

TEST(FailureLine, AReadOrAStandardOutputSaysItsStepAndNoUnknownReason) {
  // The step is "open", yet the line says "read", which is what the user asked for. The detail is
  // left out here, so the reason comes from the code.
  EXPECT_EQ(chip_check::cannot_read(rom::IoError{"maze.lvl", "open", EACCES}),
            "maze.lvl: cannot read: " + reason(EACCES));
  EXPECT_EQ(chip_check::cannot_read(rom::IoError{"maze.lvl", "read", 0, "it changed"}),
            "maze.lvl: cannot read: it changed");
  // Code 0 with no detail means no known reason, so the line ends without a colon or strerror's
  // text for 0.
  EXPECT_EQ(chip_check::cannot_write(rom::IoError{"standard output", "write", 0}),
            "standard output: cannot write");
  EXPECT_EQ(chip_check::cannot_write(rom::IoError{"standard output", "write", ENOSPC}),
            "standard output: cannot write: " + reason(ENOSPC));
}

}  // namespace
