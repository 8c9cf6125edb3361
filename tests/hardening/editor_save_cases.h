// The file cases that both editors' Save must stand, written once: each editor's test gives a
// way to run its Save handler through its seams, and these run the cases and check them.
//
// - Names: a new file, an existing longer file, a missing folder, a read-only folder, a
//   folder, /dev/full, /dev/null, a symbolic link, a named pipe with a reader, a private
//   character device, a file of another owner and mode, a read-only file, a named pipe that
//   nothing reads, a link loop.
// - Failing system calls (files::ScopedPlatform): the n-th call of a Save over an old file, for
//   every n, once and for ever after, but the clean-up calls.
// - A full 64 KiB disk.
// Each time: the error box's text (or none), the file byte for byte old or new, no temporary
// file, the window's level or choices as they were, nothing else changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hardening {

struct EditorUnderTest {
  // Runs Save, answering its dialog with `path`; gives the texts of the error boxes it showed.
  std::function<std::vector<std::string>(const std::string& path)> save;
  std::vector<std::uint8_t> saved;  // what a Save writes
  // What the window holds now, as a Save would write it: a failed Save leaves it as it was.
  std::function<std::vector<std::uint8_t>()> shown;
};

void check_save_names(const EditorUnderTest& editor);
void check_save_with_failing_calls(const EditorUnderTest& editor);
void check_save_on_a_full_disk(const EditorUnderTest& editor);

}  // namespace hardening
