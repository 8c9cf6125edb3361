// TILEWRIGHT's Load and Save against the file cases of the whole suite, through the window's
// seams (file chooser, error box, files::ScopedPlatform) on the offscreen platform. A Load that
// fails shows its error and leaves the window exactly as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QMessageBox>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level_editor/Grid.h"
#include "level_editor/core/level.h"
#include "tests/hardening/console_programs.h"
#include "tests/hardening/editor_save_cases.h"
#include "tests/hardening/guarded_run.h"
#include "tests/hardening/unprivileged.h"
#include "tests/support/temp_dir.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using tilewright::TForm1;
using Strings = std::vector<std::string>;

// Every byte set, cells tile codes only, so what the window shows tells which file it came from.
Bytes level_bytes(std::size_t size, unsigned seed) {
  // Header bytes step by 29 and cells by 1 modulo 64, so seeds 1 and 2 differ in every byte: byte
  // 7 is 204 or 205, and byte 11, the first cell, 12 or 13.
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i < level::kHeaderSize ? i * 29 + seed : (i + seed) % 64);
  }
  return bytes;
}

// The window showing a level of its own, its dialogs answered and its error boxes noted.
class TilewrightFiles : public testing::Test {
 protected:
  TilewrightFiles() {
    Bytes shown = level_bytes(level::kFileSize, 1);
    // The span has a fixed length, so the vector it is made from must hold exactly kFileSize
    // bytes.
    form_.show_level(level::parse_level(std::span<const std::uint8_t, level::kFileSize>(shown)));
  }

  // Calls one button handler with the chooser answering path and the text of each error box
  // collected; an empty result means that no box came up. Both scopes end with the call.
  Strings run(void (TForm1::*handler)(QObject*), const std::string& path) {
    Strings errors;
    ui::ScopedFileChooser chooser([&](const ui::FileRequest&) {
      return std::optional<QString>(QFile::decodeName(path.c_str()));
    });
    ui::ScopedBoxShower boxes(
        [&](QMessageBox& box) { errors.push_back(box.text().toStdString()); });
    (form_.*handler)(nullptr);
    return errors;
  }

  Bytes on_screen() const {
    level::LevelFile file = level::serialize_level(form_.level_on_screen());
    return Bytes(file.begin(), file.end());
  }

  // The second member is the screen as it is now, the third reads it again later. The lambdas hold
  // this, so the result must not outlive the fixture.
  EditorUnderTest editor() {
    return {[this](const std::string& path) { return run(&TForm1::BitBtn2Click, path); },
            on_screen(), [this] { return on_screen(); }};
  }

  TForm1 form_;
};

enum class File { kMissing, kInMissingFolder, kFolder, kUnreadable, kSized, kPipe };

struct LoadCase {
  const char* what;
  File file;
  std::size_t size;   // for kSized
  const char* error;  // empty when the level loads
};

TEST_F(TilewrightFiles, LoadTakesWholeLevelsAndRefusesEverythingElseUnchanged) {
  const LoadCase cases[] = {
      {"a missing file", File::kMissing, 0, "File not found."},
      {"a file in a missing folder", File::kInMissingFolder, 0, "Invalid filename."},
      {"a folder", File::kFolder, 0, "File access denied."},
      {"an unreadable file", File::kUnreadable, level::kFileSize, "File access denied."},
      {"an empty file", File::kSized, 0, "Read beyond end of file."},
      {"a short file", File::kSized, 500, "Read beyond end of file."},
      {"one byte short", File::kSized, level::kFileSize - 1, "Read beyond end of file."},
      {"a whole level", File::kSized, level::kFileSize, ""},
      {"a long file", File::kSized, 2000, ""},
      {"a named pipe that nothing writes to", File::kPipe, 0, "I/O error 6."},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    // The unreadable case loads as nobody, who must be able to pass through the folder for the
    // file's own mode to be what refuses.
    open_to_everyone(dir.path());
    std::string path = dir.file("x.lvl");
    const Bytes file = level_bytes(c.size, 2);
    switch (c.file) {
      case File::kMissing:
        break;
      case File::kInMissingFolder:
        path = dir.file("nowhere/x.lvl");
        break;
      case File::kFolder:
        fs::create_directory(path);
        break;
      case File::kPipe:
        // A blocking open of a pipe for reading waits for a writer, and none comes here: a Load
        // that waited would hang the test.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case File::kUnreadable:
      case File::kSized:
        write_bytes(path, file);
        // Mode 0 does not stop the superuser, hence the change of user around the Load below.
        if (c.file == File::kUnreadable)
          ::chmod(path.c_str(), 0);
        break;
    }
    // Read anew for each case, since a Load that succeeds leaves its level on screen for the next
    // one.
    const Bytes before = on_screen();

    Strings errors;
    {
      // Optional, so that only the unreadable case changes user; the block gives the rights back
      // before the checks and the folder's removal.
      std::optional<ScopedUnprivileged> nobody;
      if (c.file == File::kUnreadable)
        nobody.emplace();
      errors = run(&TForm1::BitBtn1Click, path);
    }
    EXPECT_EQ(errors, *c.error ? Strings{c.error} : Strings{});
    if (*c.error) {
      EXPECT_EQ(on_screen(), before) << "a failed Load changes nothing";
    } else {
      // A case without an error must have at least kFileSize bytes, or this range would run past
      // the end of file.
      Bytes expected(file.begin(), file.begin() + level::kFileSize);
      // With seed 2 these four bytes are 205, 234, 7 and 36 in the file, so their turning to zero
      // shows.
      std::fill(expected.begin() + 7, expected.begin() + level::kHeaderSize, 0);
      EXPECT_EQ(on_screen(), expected) << "the first 1003 bytes, pattern table dropped";
    }
  }
}

TEST_F(TilewrightFiles, SaveStandsEveryKindOfName) {
  check_save_names(editor());
}

TEST_F(TilewrightFiles, SaveStandsEveryFailingSystemCall) {
  check_save_with_failing_calls(editor());
}

TEST_F(TilewrightFiles, SaveOnAFullDiskKeepsTheOldFile) {
  check_save_on_a_full_disk(editor());
}

}  // namespace
}  // namespace hardening
