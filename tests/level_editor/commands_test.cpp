/*
 * Presses the level editor's Load, Save and Clear buttons as a user would and checks the window,
 * the files on disk and the messages that follow. A scripted user answers each file dialog from a
 * queue and notes the names offered and the texts of error boxes, so an answer has to be queued
 * before the handler that asks for it runs. Tests that expect no change take a WindowState before
 * the command and compare it afterwards. Failing or partial writes come from a platform put in
 * scope around a Save. The noted texts pile up within a test, so loops over failures clear them
 * before each case.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
#include <QScrollBar>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "level_editor/Grid.h"
#include "level_editor/LevelInfo.h"
#include "level_editor/core/header_bits.h"
#include "rom_files/safe_writer.h"
#include "tests/level_editor/window_user.h"
#include "tests/support/failing_platform.h"
#include "tests/support/temp_dir.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"
#include "ui_common/image.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;
using tilewright::kFirstPaletteImage;
using tilewright::TForm1;

// A level file whose every byte is set, cells 0 to 63 only: (i * 7 + 3) for the header, a
// run of codes for the cells.
Bytes level_bytes(std::size_t size = level::kFileSize) {
  // The header starts 3, 10, 17 and reaches 73 at byte 10. The cells then step by 5 modulo 64,
  // starting 56, 61, 2; as 5 is odd, any 64 cells in a row hold every tile code once. Bytes past
  // kFileSize keep the plain pattern.
  Bytes bytes = test_support::pattern(size, 3);
  for (std::size_t i = level::kHeaderSize; i < std::min(size, level::kFileSize); ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 5 + 1) % 64);
  }
  return bytes;
}

// Everything of the window a command may change.
struct WindowState {
  std::vector<bool> boxes;
  std::vector<int> bars;
  level::Cells cells;
  // Copies of a QPixmap share a cache key until one is altered, so equal keys mean that the very
  // same picture is still there, not just one that looks alike.
  std::vector<qint64> pictures;  // a picture's identity; 0 for none
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// Check boxes and scroll bars are numbered from 1, images from 0. The images below
// kFirstPaletteImage are the maze's cells; those from there on are the palette and are left out.
WindowState state_of(const TForm1& form) {
  WindowState state;
  for (int n = 1; n <= 40; ++n)
    state.boxes.push_back(form.check_box(n)->isChecked());
  for (int n = 1; n <= 4; ++n)
    state.bars.push_back(form.scroll_bar(n)->value());
  state.cells = form.MazeCells;
  for (int k = 0; k < kFirstPaletteImage; ++k) {
    const QPixmap& picture = form.image(k)->picture();
    state.pictures.push_back(picture.isNull() ? 0 : picture.cacheKey());
  }
  return state;
}

// The window with its file dialogs answered from a list and its error boxes noted, not shown.
class Commands : public ::testing::Test {
 protected:
  // Queues the reply to one dialog, with nullopt for Cancel. A dialog takes its reply off the
  // queue, and one that finds the queue empty counts as cancelled.
  void answer(std::optional<std::string> name) {
    answers_.push_back(name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt);
  }

  void load(const std::string& path) {
    answer(path);
    form_.BitBtn1Click(nullptr);
  }

  void save(const std::string& path) {
    answer(path);
    form_.BitBtn2Click(nullptr);
  }

  // The window shows exactly this level: boxes, bars, codes and each cell's tile picture.
  void expect_shows(const Bytes& file, const std::string& what) {
    level::LevelHeader header;
    // Needs a whole level: file must hold at least kFileSize bytes, since neither this copy nor
    // the loop over the cells checks its length.
    std::copy_n(file.begin(), level::kHeaderSize, header.bytes.begin());
    for (const level::HeaderBit& bit : level::kHeaderBits) {
      EXPECT_EQ(form_.check_box(bit.check_box)->isChecked(), level::header_bit(header, bit))
          << what << ": CheckBox" << bit.check_box;
    }
    for (const level::NibbleField& field : level::kNibbleFields) {
      EXPECT_EQ(form_.scroll_bar(field.scroll_bar)->value(), level::nibble(header, field))
          << what << ": ScrollBar" << field.scroll_bar;
    }
    for (std::size_t k = 0; k < level::kCellCount; ++k) {
      // The expected code goes through the same rule as the window's, so a file byte above 63 is
      // looked for as 0.
      int code = level::editor_cell(file[level::kHeaderSize + k]);
      // ASSERT leaves this helper at the first wrong cell, which keeps one fault from printing 992
      // failures; the calling test itself carries on.
      ASSERT_EQ(form_.MazeCells[k], code) << what << ": cell " << k;
      // Compared pixel by pixel with the palette's picture for that code, so a cell whose code is
      // right but whose picture was not redrawn is caught.
      ASSERT_EQ(form_.image(static_cast<int>(k))->picture().toImage(),
                form_.image(kFirstPaletteImage + code)->picture().toImage())
          << what << ": picture of cell " << k;
    }
  }

  TempDir dir_;
  TForm1 form_;
  tilewright_test::ScriptedUser user_;
  // Short names for the lists inside user_. Members are initialised in the order they are
  // declared, so user_ has to stay above these references.
  std::vector<std::optional<QString>>& answers_ = user_.answers;
  std::vector<QString>& asked_initial_ = user_.initial_names;
  std::vector<QString>& errors_ = user_.errors;
  std::vector<QString>& informative_ = user_.informative;
};

TEST_F(Commands, LoadShowsTheFirst1003BytesWhateverFollows) {
  struct Case {
    const char* what;
    Bytes file;
    Bytes shown;  // the level the window must then show
  };
  Bytes exact = level_bytes();
  Bytes longer = level_bytes(2000);
  // 63 is a valid tile code, so bytes wrongly taken from the tail would not be turned into floor
  // and hidden by that.
  for (std::size_t i = level::kFileSize; i < longer.size(); ++i)
    longer[i] = 0x3F;
  Bytes high = level_bytes();
  // 64 is the lowest value that is no tile code and 255 the highest a byte holds; cells 0 and 991
  // are the two ends of the maze.
  high[level::kHeaderSize + 0] = 64;
  high[level::kHeaderSize + 500] = 200;
  high[level::kHeaderSize + 991] = 255;
  const Case cases[] = {
      {"exactly 1003 bytes", exact, exact},
      {"2000 bytes", longer, Bytes(longer.begin(), longer.begin() + level::kFileSize)},
      {"cells of 64, 200 and 255", high, high},
  };
  for (const Case& c : cases) {
    load(dir_.write("level.lvl", c.file));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors_.empty()) << c.what << ": " << errors_.front().toStdString();
    expect_shows(c.shown, c.what);
  }
  // The case with the high cells must stay last, since these lines read the window it left. They
  // state the 0 outright, where expect_shows relies on editor_cell for it.
  EXPECT_EQ(form_.MazeCells[0], 0);
  EXPECT_EQ(form_.MazeCells[500], 0);
  EXPECT_EQ(form_.MazeCells[991], 0);
}

TEST_F(Commands, FailedLoadShowsItsMessageAndChangesNothing) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  std::string folder = dir_.file("a folder.lvl");
  ::mkdir(folder.c_str(), 0755);
  const Case cases[] = {
      {"500 bytes", dir_.write("short.lvl", level_bytes(500)), "Read beyond end of file."},
      {"1002 bytes", dir_.write("almost.lvl", level_bytes(1002)), "Read beyond end of file."},
      {"empty", dir_.write("empty.lvl", {}), "Read beyond end of file."},
      {"missing", dir_.file("missing.lvl"), "File not found."},
      {"in a missing folder", dir_.file("nowhere/level.lvl"), "Invalid filename."},
      {"a folder", folder, "File access denied."},
  };
  // A level on screen first, so that any change shows.
  Bytes before = level_bytes();
  // The short files carry the same header pattern, with 3 in byte 0 and 31 in byte 4. 0xFF in both
  // makes the level on screen differ, so a Load that applied the header before finding the file
  // too short would show.
  before[0] = 0xFF;
  before[4] = 0xFF;
  load(dir_.write("before.lvl", before));
  ASSERT_TRUE(errors_.empty());
  WindowState shown = state_of(form_);
  for (const Case& c : cases) {
    errors_.clear();
    load(c.path);
    ASSERT_EQ(errors_.size(), 1u) << c.what;
    EXPECT_EQ(errors_[0], c.message) << c.what;
    EXPECT_TRUE(state_of(form_) == shown) << c.what << " changed the window";
  }
}

// Files that refuse even the superuser (tests may run as root, for whom permissions do not
// count): a write-only kernel setting, and a file whose read fails after its open succeeded.
TEST_F(Commands, LoadOfAFileThatCannotBeReadChangesNothing) {
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"/proc/sys/vm/drop_caches", "File access denied."},
      {"/proc/self/mem", "I/O error 5."},
  };
  load(dir_.write("before.lvl", level_bytes()));
  WindowState shown = state_of(form_);
  for (const Case& c : cases) {
    struct stat st {};
    // Ends the whole test and not just this case; the cases before it have been checked by then.
    if (::stat(c.path, &st) != 0)
      GTEST_SKIP() << c.path << " does not exist here";
    errors_.clear();
    load(c.path);
    ASSERT_EQ(errors_.size(), 1u) << c.path;
    EXPECT_EQ(errors_[0], c.message) << c.path;
    EXPECT_TRUE(state_of(form_) == shown) << c.path;
  }
}

TEST_F(Commands, LoadOfAReadOnlyFileWorks) {
  Bytes file = level_bytes();
  std::string path = dir_.write("read-only.lvl", file);
  ::chmod(path.c_str(), 0444);
  load(path);
  EXPECT_TRUE(errors_.empty());
  expect_shows(file, "read-only file");
}

TEST_F(Commands, CancelChangesNothingAndWritesNothing) {
  load(dir_.write("before.lvl", level_bytes()));
  // Changed by hand after the Load, so the window need not match the file any more and a Cancel
  // that read it again could show.
  form_.check_box(1)->setChecked(true);
  WindowState shown = state_of(form_);
  std::vector<std::string> files = dir_.entries();

  answer(std::nullopt);
  form_.BitBtn1Click(nullptr);
  EXPECT_TRUE(state_of(form_) == shown) << "not even the first nine check boxes change";
  answer(std::nullopt);
  form_.BitBtn2Click(nullptr);
  EXPECT_EQ(dir_.entries(), files);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Commands, SaveRightAfterStartWrites1003ZeroBytes) {
  std::string path = dir_.file("new.lvl");
  save(path);
  EXPECT_TRUE(errors_.empty());
  // A new window has no box checked, its bars at 0 and floor, code 0, in every cell, which makes a
  // file of zeros.
  EXPECT_EQ(test_support::read_file(path), Bytes(level::kFileSize, 0));
}

TEST_F(Commands, SaveReplacesALongerFileAndKeepsTheNameAsTyped) {
  // 5000 bytes are more than a level has, so writing over the file without cutting it would leave
  // the old tail behind and the size wrong.
  std::string path = dir_.write("level", test_support::filled(5000, 0xAA));
  save(path);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(test_support::read_file(path).size(), level::kFileSize);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"level"}) << "no extension, no leftovers";
}

TEST_F(Commands, LoadThenSaveZeroesBytes7To10AndKeepsTheRest) {
  Bytes file = level_bytes();
  // The pattern gives 52, 59, 66 and 73 here. Were all four zero already, the test could not tell
  // whether Save clears them.
  ASSERT_NE(file[7] | file[8] | file[9] | file[10], 0);
  load(dir_.write("in.lvl", file));
  WindowState shown = state_of(form_);
  std::string out = dir_.file("out.lvl");
  save(out);
  EXPECT_TRUE(errors_.empty());
  Bytes expected = file;
  // The end of the range is exclusive: bytes 7 to 10 become zero and byte 11, the first cell,
  // keeps its value.
  std::fill(expected.begin() + 7, expected.begin() + 11, 0);
  EXPECT_EQ(test_support::read_file(out), expected);
  EXPECT_TRUE(state_of(form_) == shown) << "Save changes nothing in the window";
}

TEST_F(Commands, EachHeaderBitTravelsToItsOwnCheckBoxAndBack) {
  for (const level::HeaderBit& bit : level::kHeaderBits) {
    Bytes file(level::kFileSize, 0);
    // One bit alone in an otherwise empty level, so exactly one of the 40 boxes may be checked,
    // and a bit wired to a wrong or a second box is found in either direction.
    file[static_cast<std::size_t>(bit.byte)] = static_cast<std::uint8_t>(1u << bit.bit);
    load(dir_.write("bit.lvl", file));
    for (int n = 1; n <= 40; ++n) {
      EXPECT_EQ(form_.check_box(n)->isChecked(), n == bit.check_box)
          << "byte " << bit.byte << " bit " << bit.bit << ": CheckBox" << n;
    }
    std::string out = dir_.file("bit-out.lvl");
    save(out);
    EXPECT_EQ(test_support::read_file(out), file) << "byte " << bit.byte << " bit " << bit.bit;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Commands, HeaderBytes0And5BothWays) {
  Bytes file(level::kFileSize, 0);
  // 0x81 sets bits 7 and 0, which light boxes 10 and 17 and leave 11 to 16 dark. In bytes 5 and 6
  // the low half goes to the first bar of a pair and the high half to the second: 0x3A gives 10
  // and 3, 0xC5 gives 5 and 12. The four values differ, so swapped bars show.
  file[0] = 0x81;
  file[5] = 0x3A;
  file[6] = 0xC5;
  load(dir_.write("header.lvl", file));
  EXPECT_TRUE(form_.check_box(10)->isChecked()) << "\"07\"";
  for (int n = 11; n <= 16; ++n)
    EXPECT_FALSE(form_.check_box(n)->isChecked()) << n;
  EXPECT_TRUE(form_.check_box(17)->isChecked()) << "\"00\"";
  EXPECT_EQ(form_.scroll_bar(1)->value(), 10) << "Wall Pattern";
  EXPECT_EQ(form_.scroll_bar(2)->value(), 3) << "Floor Pattern";
  EXPECT_EQ(form_.scroll_bar(3)->value(), 5) << "Wall Color";
  EXPECT_EQ(form_.scroll_bar(4)->value(), 12) << "Floor Color";

  // And from the controls into a file.
  form_.BitBtn3Click(nullptr);
  // Clear leaves the bars where they are. Without this the values loaded above would still stand
  // and the saved bytes would prove nothing about setting them.
  for (int n = 1; n <= 4; ++n)
    form_.scroll_bar(n)->setValue(0);
  form_.check_box(10)->setChecked(true);
  form_.check_box(17)->setChecked(true);
  form_.scroll_bar(1)->setValue(10);
  form_.scroll_bar(2)->setValue(3);
  form_.scroll_bar(3)->setValue(5);
  form_.scroll_bar(4)->setValue(12);
  std::string out = dir_.file("out.lvl");
  save(out);
  Bytes saved = test_support::read_file(out);
  ASSERT_EQ(saved.size(), level::kFileSize);
  EXPECT_EQ(saved[0], 0x81);
  EXPECT_EQ(saved[5], 0x3A);
  EXPECT_EQ(saved[6], 0xC5);
}

TEST_F(Commands, SaveWritesACodeAbove63AsFloor) {
  // Set directly in the array, past the window's controls, to reach a code that Load would have
  // turned into 0. Its neighbour holds 63, the highest code that is kept.
  form_.MazeCells[3] = 200;
  form_.MazeCells[4] = 63;
  std::string out = dir_.file("out.lvl");
  save(out);
  Bytes saved = test_support::read_file(out);
  ASSERT_EQ(saved.size(), level::kFileSize);
  EXPECT_EQ(saved[level::kHeaderSize + 3], 0);
  EXPECT_EQ(saved[level::kHeaderSize + 4], 63);
}

TEST_F(Commands, ClearEmptiesBoxesAndCellsAndLeavesTheBars) {
  load(dir_.write("before.lvl", level_bytes()));
  // Four different positions, among them both ends of a bar's range, so a bar that was reset or
  // swapped with another is noticed.
  const int positions[] = {3, 7, 0, 15};
  for (int n = 1; n <= 4; ++n)
    form_.scroll_bar(n)->setValue(positions[n - 1]);
  // Checks boxes 1, 4, 7 and so on up to 40, whatever the loaded header had set.
  for (int n = 1; n <= 40; n += 3)
    form_.check_box(n)->setChecked(true);
  form_.BitBtn3Click(nullptr);
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(form_.scroll_bar(n)->value(), positions[n - 1]) << n;
  for (int n = 1; n <= 40; ++n)
    EXPECT_FALSE(form_.check_box(n)->isChecked()) << n;
  QImage floor = form_.image(kFirstPaletteImage + level::kFloor)->picture().toImage();
  for (int k = 0; k < kFirstPaletteImage; ++k) {
    ASSERT_EQ(form_.MazeCells[static_cast<std::size_t>(k)], 0) << k;
    ASSERT_EQ(form_.image(k)->picture().toImage(), floor) << k;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Commands, FailedSaveShowsItsMessageAndLeavesTheOldFile) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  std::string folder = dir_.file("a folder.lvl");
  ::mkdir(folder.c_str(), 0755);
  const Case cases[] = {
      {"into a missing folder", dir_.file("nowhere/level.lvl"), "Invalid filename."},
      {"onto a folder", folder, "File access denied."},
      {"onto a full device", "/dev/full", "Disk full."},
  };
  for (const Case& c : cases) {
    errors_.clear();
    // Listed before the Save, so a temporary file that a failed Save left in the folder would make
    // the two lists differ.
    std::vector<std::string> files = dir_.entries();
    save(c.path);
    ASSERT_EQ(errors_.size(), 1u) << c.what;
    EXPECT_EQ(errors_[0], c.message) << c.what;
    EXPECT_EQ(dir_.entries(), files) << c.what << ": nothing left behind";
  }
}

// Every write lands at most half its bytes, as a write to a nearly full disk may; the n-th
// system call fails as FailingPlatform makes it.
class HalfWrites : public test_support::FailingPlatform {
 public:
  using FailingPlatform::FailingPlatform;
  files::Outcome<std::size_t> write(files::Handle handle,
                                    std::span<const std::uint8_t> bytes) override {
    // A lone byte goes through whole, as half of it would be 0 bytes and a writer that repeats the
    // rest would never finish. Of 1003 bytes the first write takes 501, the next 251 of the 502
    // left. The base class still does the write, which keeps its counting and its failures
    // working.
    return FailingPlatform::write(handle,
                                  bytes.first(bytes.size() > 1 ? bytes.size() / 2 : bytes.size()));
  }
};

TEST_F(Commands, SaveWhoseWritesLandInPartsWritesTheWholeLevel) {
  load(dir_.write("before.lvl", level_bytes()));
  // The same level saved by whole writes is the yardstick for the file written in parts; Save does
  // not alter the window, so both start from the same state.
  save(dir_.file("plain.lvl"));
  std::string path = dir_.write("old.lvl", test_support::filled(5000, 0xAA));
  // Made without arguments it lets every call succeed, so short writes are the only thing out of
  // the ordinary.
  HalfWrites ops;
  {
    files::ScopedPlatform scoped(ops);
    save(path);
  }
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(test_support::read_file(path), test_support::read_file(dir_.file("plain.lvl")));
  EXPECT_EQ(test_support::read_file(path).size(), level::kFileSize);
}

TEST_F(Commands, SaveThatFailsPartWayLeavesTheOldFileIntact) {
  struct Case {
    int code;
    const char* message;
  };
  const Case cases[] = {
      {ENOSPC, "Disk full."},
      {EIO, "I/O error 5."},
      {EACCES, "File access denied."},
  };
  load(dir_.write("before.lvl", level_bytes()));
  Bytes old = test_support::filled(5000, 0xAA);
  std::string path = dir_.write("old.lvl", old);
  int calls = 0;
  {
    // A trial Save with no failure counts the system calls. It has the same window and the same
    // kind of old file as the runs below, so that call n means the same step in each.
    HalfWrites counting;
    files::ScopedPlatform scoped(counting);
    save(path);
    calls = counting.calls();
  }
  ASSERT_TRUE(errors_.empty());
  ASSERT_GT(calls, 2) << "Save does not write through files::write_files";
  // Each system call of the Save in turn, the later writes after some bytes have landed.
  for (const Case& c : cases) {
    // Counts from 1 up to and including the last call, so a failure at the very end must also give
    // the old file back.
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(std::strerror(c.code)) + ", call " + std::to_string(n));
      // Written again on each pass: the trial Save put a level here, and every pass has to start
      // from the 5000 old bytes.
      path = dir_.write("old.lvl", old);
      std::vector<std::string> files = dir_.entries();
      HalfWrites ops(n, HalfWrites::Mode::kOnce, c.code);
      errors_.clear();
      {
        // The scope closes before the checks, so reading the file and listing the folder do not
        // depend on the failing platform.
        files::ScopedPlatform scoped(ops);
        save(path);
      }
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_EQ(errors_[0], c.message);
      EXPECT_EQ(test_support::read_file(path), old);
      EXPECT_EQ(dir_.entries(), files) << "no temporary file left";
    }
  }
}

// A file named on the command line: loaded as Load loads the name its dialog returns.
TEST_F(Commands, OpenLevelLoadsTheFileAndLoadThenOffersItsName) {
  Bytes file = level_bytes();
  std::string path = dir_.write("named.lvl", file);
  form_.open_level(QString::fromStdString(path));
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(asked_initial_.empty()) << "no dialog is shown";
  expect_shows(file, "a file named at start");

  // This Load is cancelled and serves only to have its dialog note the name it offers; the Save
  // after it adds the second entry.
  answer(std::nullopt);
  form_.BitBtn1Click(nullptr);
  save(dir_.file("out.lvl"));
  ASSERT_EQ(asked_initial_.size(), 2u);
  EXPECT_EQ(asked_initial_[0], QString::fromStdString(path)) << "OpenDialog1 remembers it";
  EXPECT_EQ(asked_initial_[1], "") << "SaveDialog1 does not";
}

TEST_F(Commands, OpenLevelThatFailsShowsLoadsMessageAndLeavesTheWindowEmpty) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"missing", dir_.file("missing.lvl"), "File not found."},
      {"in a missing folder", dir_.file("nowhere/level.lvl"), "Invalid filename."},
      {"500 bytes", dir_.write("short.lvl", level_bytes(500)), "Read beyond end of file."},
  };
  WindowState empty = state_of(form_);
  for (const Case& c : cases) {
    errors_.clear();
    // Cleared along with the errors, because the checks read entry 0 and it must come from this
    // case's dialog.
    asked_initial_.clear();
    // The name is remembered even though the Load fails, so the dialog opened below offers it for
    // correction while the window stays as it was at the start.
    form_.open_level(QString::fromStdString(c.path));
    ASSERT_EQ(errors_.size(), 1u) << c.what;
    EXPECT_EQ(errors_[0], c.message) << c.what;
    EXPECT_TRUE(state_of(form_) == empty) << c.what << " changed the window";
    answer(std::nullopt);
    form_.BitBtn1Click(nullptr);
    ASSERT_EQ(asked_initial_.size(), 1u) << c.what;
    EXPECT_EQ(asked_initial_[0], QString::fromStdString(c.path))
        << c.what << ": the name is kept as after a failed Load";
  }
}

TEST_F(Commands, EachDialogOffersTheNameLastChosenInIt) {
  std::string in = dir_.write("in.lvl", level_bytes());
  std::string out = dir_.file("out.lvl");
  // Two rounds are needed: a dialog notes its offer before it is answered, so the names chosen in
  // the first round appear only in entries 2 and 3.
  load(in);
  save(out);
  load(in);
  save(out);
  ASSERT_EQ(asked_initial_.size(), 4u);
  EXPECT_EQ(asked_initial_[0], "");
  EXPECT_EQ(asked_initial_[1], "") << "the save dialog does not take the open dialog's name";
  EXPECT_EQ(asked_initial_[2], QString::fromStdString(in));
  EXPECT_EQ(asked_initial_[3], QString::fromStdString(out));
}

}  // namespace

namespace {

// A file that is no level file as it stands still loads as Load reads it, without a box; the
// information window says in one line what was taken.
TEST_F(Commands, LoadOfAFileThatIsNoLevelSaysWhatItTookInTheInformationWindow) {
  Bytes high = level_bytes();
  // The maze is 32 cells wide, and the note counts rows from 1 but columns from 0: cell 33 is row
  // 2, column 1, and cell 991 is row 31, column 31. Only the first high cell is described, so the
  // 200 at cell 500 adds to the count alone.
  high[level::kHeaderSize + 33] = 64;
  high[level::kHeaderSize + 500] = 200;
  Bytes one_high = level_bytes();
  one_high[level::kHeaderSize + 991] = 255;
  struct Case {
    const char* name;
    Bytes file;
    QString note;
  };
  // The 748 of the first case follows from its bytes, i + 1 modulo 256. Cells are bytes 11 to
  // 1002, and of their 992 values 52 + 64 + 64 + 64 = 244 are 63 or less. The second file holds
  // nothing but 63, a valid code, so its note mentions no cells.
  const Case cases[] = {
      {"photo.png", test_support::pattern(8192, 1, 1),
       "photo.png: 8,192 bytes, not a level file (1003 bytes); its first 1003 bytes were loaded, "
       "748 cells above 63 as floor: Undo brings the level back"},
      {"chip.lvl", Bytes(16384, 0x3F),
       "chip.lvl: 16,384 bytes, not a level file (1003 bytes); its first 1003 bytes were loaded: "
       "Undo brings the level back"},
      {"high.lvl", high,
       "high.lvl: 2 cells above 63 were loaded as floor (row 2, column 1: 64 is not a tile code "
       "(0 to 63)): Undo brings the level back"},
      {"one.lvl", one_high,
       "one.lvl: 1 cell above 63 was loaded as floor (row 31, column 31: 255 is not a tile code "
       "(0 to 63)): Undo brings the level back"},
      {"level.lvl", level_bytes(), ""},
  };
  form_.toggle_level_info();
  for (const Case& c : cases) {
    load(dir_.write(c.name, c.file));
    EXPECT_TRUE(errors_.empty()) << c.name;
    EXPECT_EQ(form_.load_note().toStdString(), c.note.toStdString()) << c.name;
    EXPECT_EQ(form_.level_info()->note_text().toStdString(), c.note.toStdString()) << c.name;
  }
  // Loaded again unchanged: no step to undo, and the line says so by saying nothing of Undo.
  load(dir_.file("chip.lvl"));
  // The loop ended with level.lvl, so the load just before this one still changed the level; only
  // this second one finds nothing to change.
  load(dir_.file("chip.lvl"));
  EXPECT_EQ(form_.load_note().toStdString(),
            "chip.lvl: 16,384 bytes, not a level file (1003 bytes); its first 1003 bytes were "
            "loaded");
  form_.BitBtn3Click(nullptr);
  EXPECT_TRUE(form_.load_note().isEmpty()) << "Clear";
}

// Every message box of a file command keeps its text and adds, as its informative text, the
// file's name and what to do.
TEST_F(Commands, FailedFileCommandsNameTheFileAndWhatToDo) {
  std::string folder = dir_.file("a folder.lvl");
  ::mkdir(folder.c_str(), 0755);
  const std::string dir = dir_.path().string();
  struct Case {
    const char* what;
    // Chooses between save and load below. A missing folder gives the same texts for both, apart
    // from the file's name.
    bool saving;
    std::string path;
    QString text;
    QString informative;
  };
  const Case cases[] = {
      {"a short file", false, dir_.write("maze_042.lvl", level_bytes(900)),
       "Read beyond end of file.", "maze_042.lvl: 900 bytes; a level file has 1003."},
      {"a missing file", false, dir_.file("missing.lvl"), "File not found.",
       QString::fromStdString("missing.lvl is not in " + dir +
                              ": check its name, or choose it in the dialog.")},
      {"a missing folder", false, dir_.file("nowhere/level.lvl"), "Invalid filename.",
       QString::fromStdString("The folder " + dir_.file("nowhere") +
                              " of level.lvl does not exist: check the path, or choose another "
                              "folder.")},
      {"a folder", false, folder, "File access denied.",
       "a folder.lvl is a folder: choose a file."},
      {"a save into a missing folder", true, dir_.file("nowhere/new.lvl"), "Invalid filename.",
       QString::fromStdString("The folder " + dir_.file("nowhere") +
                              " of new.lvl does not exist: check the path, or choose another "
                              "folder.")},
  };
  for (const Case& c : cases) {
    errors_.clear();
    // Both lists are read at entry 0, so both must start empty for each case.
    informative_.clear();
    if (c.saving)
      save(c.path);
    else
      load(c.path);
    ASSERT_EQ(errors_.size(), 1u) << c.what;
    EXPECT_EQ(errors_[0].toStdString(), c.text.toStdString()) << c.what;
    EXPECT_EQ(informative_[0].toStdString(), c.informative.toStdString()) << c.what;
  }
}

// The information window names the level's file and says whether the level differs from it.
TEST_F(Commands, TheInformationWindowNamesTheLevelsFileAndWhetherTheLevelDiffers) {
  form_.toggle_level_info();
  // Asks the window again at each call, so every check sees the line as the last command left it.
  auto file_line = [&] { return form_.level_info()->file_text().toStdString(); };
  EXPECT_EQ(file_line(), "File: none (Ctrl+S asks for a name)") << "at start";
  load(dir_.write("maze_042.lvl", level_bytes()));
  EXPECT_EQ(file_line(), "File: maze_042.lvl (the level is as in the file)");
  // click() emits the clicked signal as a user's press does, while setChecked() would not.
  form_.check_box(5)->click();
  EXPECT_EQ(file_line(), "File: maze_042.lvl (the level differs from it; Ctrl+S saves it there)");
  // The level already has a file, so it is written there without a dialog; the count of one title
  // below is still that of the Load.
  EXPECT_TRUE(form_.save_in_place());
  EXPECT_TRUE(answers_.empty() && user_.titles.size() == 1u) << "only Load's dialog was asked";
  EXPECT_EQ(file_line(), "File: maze_042.lvl (the level is as in the file)");
  const level::LevelFile bytes = level::serialize_level(form_.level_on_screen());
  EXPECT_EQ(test_support::read_file(dir_.file("maze_042.lvl")), Bytes(bytes.begin(), bytes.end()));
  // A Save under another name makes that file the level's own, which is what the line and
  // level_file() report from here on.
  save(dir_.file("other.lvl"));
  EXPECT_EQ(file_line(), "File: other.lvl (the level is as in the file)") << "saved elsewhere";
  EXPECT_EQ(form_.level_file().toStdString(), dir_.file("other.lvl"));
  EXPECT_EQ(user_.folders.back().toStdString(), dir_.path().string())
      << "Save's dialog opened in the file's folder";
  form_.BitBtn3Click(nullptr);
  EXPECT_EQ(file_line(), "File: none (Ctrl+S asks for a name)") << "after Clear";
  // Clear has taken the file's name away, so this has to ask. No answer is queued, which counts as
  // Cancel and makes it return false.
  EXPECT_FALSE(form_.save_in_place()) << "Save's dialog, cancelled";
  // The three dialogs are those of the Load, of the Save to other.lvl and of this last attempt;
  // the save in place added none.
  EXPECT_EQ(user_.titles.size(), 3u) << "Ctrl+S after Clear asked";
}

}  // namespace
