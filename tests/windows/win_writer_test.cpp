// The writer's Windows side: every call of its seam failing once and for ever, a console
// control event at each step, the clash check through every spelling of one file, the outputs
// that are written directly or refused, and names beyond ASCII and beyond 260 characters.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"
#include "rom_files/win_names.h"
#include "tests/support/failing_platform.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::FailingPlatform;
using test_support::TempDir;
using Mode = FailingPlatform::Mode;

// The files of a folder and their bytes.
std::map<std::string, Bytes> contents(const TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files[entry.path().filename().string()] = test_support::read_file(entry.path().string());
  }
  return files;
}

// Two outputs, one replacing an old file and one new, in one folder.
class WriteSet : public ::testing::Test {
 protected:
  WriteSet()
      : old_a_(test_support::pattern(1000, 1)),
        new_a_(test_support::pattern(1200, 2)),
        new_b_(test_support::pattern(700, 3)) {
    dir_.write("a.bin", old_a_);
    outputs_ = {{dir_.file("a.bin"), new_a_}, {dir_.file("b.bin"), new_b_}};
  }

  // Back to the old set alone, whatever an earlier run left.
  void reset() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      std::filesystem::remove(entry.path());
    dir_.write("a.bin", old_a_);
  }

  std::map<std::string, Bytes> old_set() const { return {{"a.bin", old_a_}}; }
  std::map<std::string, Bytes> new_set() const { return {{"a.bin", new_a_}, {"b.bin", new_b_}}; }

  // All old (with nothing else beside) after a failure, all new after a success.
  void expect_one_set(const std::optional<files::WriteError>& failed, const std::string& step) {
    auto now = contents(dir_);
    if (!failed) {
      EXPECT_EQ(now, new_set()) << step;
      return;
    }
    if (failed->note.empty()) {
      EXPECT_EQ(now, old_set()) << step << ": " << failed->reason();
      return;
    }
    // The note says where a file was left: the old bytes survive, an output's name holds a
    // whole old or new file, and every other file is one the note names.
    bool old_kept = std::any_of(now.begin(), now.end(),
                                [&](const auto& file) { return file.second == old_a_; });
    EXPECT_TRUE(old_kept) << step << ": " << failed->note;
    for (const auto& [name, bytes] : now) {
      if (name == "a.bin")
        EXPECT_TRUE(bytes == old_a_ || bytes == new_a_) << step << ": a.bin is half-written";
      else if (name == "b.bin")
        EXPECT_EQ(bytes, new_b_) << step << ": b.bin is half-written";
      else
        EXPECT_NE(failed->note.find(name), std::string::npos) << step << ": " << failed->note;
    }
  }

  TempDir dir_;
  Bytes old_a_, new_a_, new_b_;
  std::vector<files::OutputFile> outputs_;
};

// With each code a disk, a permission or a signal gives; a call that fails and is made again
// may then succeed, and the set is then the new one whole.
TEST_F(WriteSet, EveryCallFailingOnceOrForEverLeavesOneWholeSet) {
  FailingPlatform counting;
  {
    files::ScopedPlatform scope(counting);
    ASSERT_FALSE(files::write_files(outputs_));
  }
  const int calls = counting.calls();
  ASSERT_GT(calls, 8);
  for (const test_support::SweptFailure& f : test_support::kSweptFailures) {
    for (int n = 1; n <= calls; ++n) {
      reset();
      FailingPlatform ops(n, f.mode, f.code);
      std::optional<files::WriteError> failed;
      {
        files::ScopedPlatform scope(ops);
        failed = files::write_files(outputs_);
      }
      std::string step = "call " + std::to_string(n) + " (" + counting.log()[n - 1] + ") " +
                         (f.mode == Mode::kOnce ? "once" : "for ever") + " with " +
                         std::strerror(f.code);
      expect_one_set(failed, step);
      if (failed) {
        EXPECT_EQ(failed->code, f.code) << step << ": " << failed->reason();
      }
    }
  }
}

TEST_F(WriteSet, AConsoleEventAtEachStepLeavesAllOldOrAllNewAndThenTakesItsCourse) {
  FailingPlatform counting;
  {
    files::ScopedPlatform scope(counting);
    ASSERT_FALSE(files::write_files(outputs_));
  }
  for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
    bool seen_old = false, seen_new = false;
    for (int n = 1; n <= counting.calls(); ++n) {
      reset();
      FailingPlatform ops;
      ops.note_ends_only();
      ops.before_each_call([&](int call, const std::string&) {
        if (call == n) {
          EXPECT_TRUE(files::win::deliver_console_event(event));
        }
      });
      std::optional<files::WriteError> failed;
      {
        files::ScopedPlatform scope(ops);
        failed = files::write_files(outputs_);
      }
      std::string step = "event " + std::to_string(event) + " before call " + std::to_string(n);
      expect_one_set(failed, step);
      if (failed) {
        EXPECT_EQ(failed->code, EINTR) << step;
        EXPECT_EQ(failed->note, "") << step;
      }
      (failed ? seen_old : seen_new) = true;
      EXPECT_EQ(ops.ended_by(), std::vector<int>{static_cast<int>(event)}) << step;
    }
    // Before the first output is put in place the write is undone, after it finished.
    EXPECT_TRUE(seen_old && seen_new) << event;
  }
  EXPECT_FALSE(files::win::deliver_console_event(CTRL_C_EVENT)) << "no write is going on";
}

// A reader that takes its input folder's lock (InputLocks) while a write into that folder is
// under way gets it only once every output is in place, and reads the new set whole.
TEST_F(WriteSet, AReaderWaitsForTheWriteUnderWayInItsFolder) {
  std::map<std::string, Bytes> read;
  std::thread reader;
  FailingPlatform ops;
  // Before the first output is put in place: unlocked, the reader would see the old set.
  ops.before_each_call([&](int, const std::string& call) {
    if (call != "replace" || reader.joinable())
      return;
    reader = std::thread([&] {
      files::InputLocks locks;
      locks.add(dir_.file("a.bin"));
      read = contents(dir_);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reader is waiting
  });
  {
    files::ScopedPlatform scope(ops);
    EXPECT_FALSE(files::write_files(outputs_));
  }
  ASSERT_TRUE(reader.joinable());
  reader.join();
  EXPECT_EQ(read, new_set());
}

// Every way Windows lets one file be named: the clash is found before anything is written.
TEST(Clash, IsSeenThroughEverySpellingOfTheInput) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "Roms Folder");
  std::string input = dir.write("Roms Folder/Original Chip 10A.bin", Bytes(100, 1));
  std::string full = std::filesystem::path(input).make_preferred().string();
  std::filesystem::current_path(dir.path());

  wchar_t short_name[MAX_PATH];
  DWORD short_size =
      ::GetShortPathNameW(std::filesystem::path(full).wstring().c_str(), short_name, MAX_PATH);
  std::vector<std::string> spellings = {
      full,
      "ROMS FOLDER\\original chip 10a.BIN",
      ".\\Roms Folder\\.\\Original Chip 10A.bin",
      "Roms Folder/../Roms Folder/Original Chip 10A.bin",
      "\\\\?\\" + full,
  };
  if (short_size > 0 && short_size < MAX_PATH) {
    std::string short_spelling = files::win::utf8_name(std::wstring(short_name, short_size));
    EXPECT_NE(short_spelling, full);
    spellings.push_back(short_spelling);
  }
  // A junction, where the host makes one; an equivalent folder through the host's own links
  // otherwise.
  std::filesystem::path junction = dir.path() / "through";
  std::error_code made;
  std::filesystem::create_directory_symlink(dir.path() / "Roms Folder", junction, made);
  if (!made)
    spellings.push_back((junction / "Original Chip 10A.bin").string());
  RecordProperty("junction", made ? "none can be made here: " + made.message() : "checked");

  const std::vector<std::string> inputs{input};
  for (const std::string& spelling : spellings) {
    auto clash = files::find_clash(inputs, std::vector<std::string>{spelling});
    ASSERT_TRUE(clash) << spelling;
    EXPECT_TRUE(clash->other_is_input);
    const Bytes bytes(5, 2);
    std::vector<files::OutputFile> outputs{{spelling, bytes}};
    auto failed = files::write_files(outputs, inputs);
    ASSERT_TRUE(failed) << spelling;
    ASSERT_TRUE(failed->clash) << spelling << ": " << failed->reason();
    EXPECT_EQ(failed->clash->output, spelling);
  }
  // Two outputs of one file not made yet, spelled apart.
  const Bytes one(1, 1);
  std::vector<files::OutputFile> two{{"Roms Folder\\new.bin", one}, {"roms folder\\NEW.BIN", one}};
  auto failed = files::write_files(two);
  ASSERT_TRUE(failed && failed->clash);
  EXPECT_FALSE(failed->clash->other_is_input);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Roms Folder" / "new.bin"));
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::error_code ignored;
  std::filesystem::remove(junction, ignored);
}

TEST(SpecialOutputs, NulIsWrittenDirectlyAndAReadOnlyFileIsRefused) {
  TempDir dir;
  std::string read_only = dir.write("locked.bin", Bytes(10, 7));
  ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(read_only).wstring().c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  const Bytes discarded(100, 1), kept(3, 1), refused_bytes(4, 4);
  std::vector<files::OutputFile> outputs{{"NUL", discarded}, {dir.file("new.bin"), kept}};
  EXPECT_FALSE(files::write_files(outputs));
  EXPECT_EQ(test_support::read_file(dir.file("new.bin")), kept);
  EXPECT_FALSE(std::filesystem::exists(dir.file("NUL")));

  std::vector<files::OutputFile> refused{{dir.file("other.bin"), kept}, {read_only, refused_bytes}};
  auto failed = files::write_files(refused);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, EACCES);
  EXPECT_EQ(failed->path, read_only);
  EXPECT_EQ(test_support::read_file(read_only), Bytes(10, 7));
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.bin")));
  ::SetFileAttributesW(std::filesystem::path(read_only).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A name the system resolves to a device other than CON and NUL is refused as an output and as
// an input, naming the device, and nothing is opened: a serial port or printer would take the
// bytes, or a read would wait on it for ever. Superscript digits (COM\xC2\xB9) are devices on
// Windows but not under Wine; the message's part of them is tested in io_error_test.
// The lock file that stands for a folder's lock goes when the last run holding it lets it go,
// so none is left in the temporary folder once runs end; a run after it makes it anew.
TEST(FolderLocks, LeaveNoLockFileBehind) {
  TempDir dir;
  HANDLE folder = ::CreateFileW(dir.path().wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(::GetFileInformationByHandle(folder, &info));
  ::CloseHandle(folder);
  auto lock_file = files::win::folder_lock_name(
      info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
  ASSERT_TRUE(lock_file);
  const std::vector<files::OutputFile> outputs{{dir.file("a.bin"), Bytes(5, 1)}};
  for (int round = 0; round < 3; ++round) {
    {
      files::InputLocks reading;
      reading.add(dir.file("a.bin"));
      files::InputLocks again;  // a second holder of the same lock file
      again.add(dir.file("a.bin"));
      reading.release();
    }
    ASSERT_FALSE(files::write_files(outputs)) << round;
    EXPECT_EQ(::GetFileAttributesW(lock_file->c_str()), INVALID_FILE_ATTRIBUTES) << round;
  }
}

TEST(SpecialOutputs, ADeviceNameIsRefusedWithoutOpeningIt) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string device;
  };
  const Case cases[] = {
      {"aux.png", "AUX"},
      {"AUX", "AUX"},
      {"Com1", "COM1"},
      {"com9.lvl", "COM9"},
      {"LPT1", "LPT1"},
      {"lpt3.tar.gz", "LPT3"},
      {"prn", "PRN"},
      {"Aux .png", "AUX"},
      {"nul...", ""},
      {"aux...", "AUX"},
      {"CONIN$", "CONIN$"},
      {"conout$", "CONOUT$"},
      {"aux\\x.png", "AUX"},
      {"sub/com2/x.lvl", "COM2"},
      {"sub\\nul\\x.png", "NUL"},
  };
  const Bytes bytes(10, 3);
  for (const Case& c : cases) {
    const std::string name = c.name.starts_with("sub") ? dir.file(c.name) : c.name;
    if (c.device.empty()) {  // NUL, however spelled, still discards
      EXPECT_FALSE(files::write_files(std::vector<files::OutputFile>{{name, bytes}})) << name;
      continue;
    }
    std::vector<files::OutputFile> outputs{{dir.file("beside.bin"), bytes}, {name, bytes}};
    auto failed = files::write_files(outputs);
    ASSERT_TRUE(failed) << name;
    EXPECT_EQ(failed->path, name);
    EXPECT_EQ(failed->reason(), c.device + " is a device, not a file") << name;
    auto read = files::read_whole_file(name, 100);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().reason(), c.device + " is a device, not a file") << name;
    EXPECT_FALSE(files::locate_file(name).found) << name;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(SpecialOutputs, APipeIsWrittenWhereItIs) {
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\dunmarrow-test-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE server = ::CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  Bytes received;
  std::thread reader([&] {
    ::ConnectNamedPipe(server, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(server, buffer, sizeof buffer, &got, nullptr) && got > 0)
      received.insert(received.end(), buffer, buffer + got);
  });
  Bytes bytes = test_support::pattern(20000, 5);
  std::vector<files::OutputFile> outputs{{files::win::utf8_name(pipe_name), bytes}};
  auto failed = files::write_files(outputs);
  reader.join();
  ::CloseHandle(server);
  EXPECT_FALSE(failed) << (failed ? failed->reason() : "");
  EXPECT_EQ(received, bytes);
}

// Names are UTF-8 as typed; a name over 260 characters reaches the file system whole.
TEST(Names, BeyondAsciiAndBeyond260CharactersAreWrittenAndRead) {
  TempDir dir;
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 6; ++i)
    deep /= std::string(50, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string names[] = {
      dir.file("Labyrinth \xC3\x84\xC3\x96\xC3\x9C \xE8\xBF\xB7\xE5\xAE\xAE.lvl"),
      (deep / "maze_001.lvl").string(),
  };
  for (const std::string& name : names) {
    Bytes bytes = test_support::pattern(1003, static_cast<unsigned>(name.size()));
    std::vector<files::OutputFile> outputs{{name, bytes}};
    auto failed = files::write_files(outputs);
    ASSERT_FALSE(failed) << name << ": " << failed->reason();
    files::Located located = files::locate_file(name);
    EXPECT_TRUE(located.found) << name;
    EXPECT_EQ(located.size, 1003u);
    auto read = files::read_whole_file(name, 4096);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read.value(), bytes);
    // Written again: the old file is replaced in place.
    Bytes again(1003, 9);
    std::vector<files::OutputFile> second{{name, again}};
    EXPECT_FALSE(files::write_files(second));
    EXPECT_EQ(files::read_whole_file(name, 4096).value(), again);
  }
  EXPECT_GT(names[1].size(), 300u);
}

// Bytes stay bytes: CR LF pairs, lone LFs and 0x1A come back as written.
TEST(Bytes, TextModeBytesAreReadAndWrittenAsThemselves) {
  TempDir dir;
  const Bytes bytes{'a', '\r', '\n', 'b', '\n', 0x1A, 'c', '\r', 0x1A, 0};
  std::vector<files::OutputFile> outputs{{dir.file("x.bin"), bytes}};
  ASSERT_FALSE(files::write_files(outputs));
  EXPECT_EQ(test_support::read_file(dir.file("x.bin")), bytes);
  EXPECT_EQ(files::read_whole_file(dir.file("x.bin"), 100).value(), bytes);
  auto prefix = files::read_prefix(dir.file("x.bin"), 20);
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix.value().present, bytes.size());
}

// What the system says maps to the errno the POSIX build reports, so the programs' messages
// and exit codes agree.
TEST(Errors, MapToThePosixCodes) {
  TempDir dir;
  struct Case {
    std::string name;
    int code;
  };
  const Case cases[] = {
      {dir.file("none.bin"), ENOENT},
      {dir.file("no folder\\x.bin"), ENOENT},
      {dir.path().string(), EISDIR},
  };
  for (const Case& c : cases) {
    auto read = files::read_whole_file(c.name, 100);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().code, c.code) << c.name << ": " << read.error().reason();
  }
  const Bytes byte(1, 1);
  std::vector<files::OutputFile> into_missing{{dir.file("no folder\\x.bin"), byte}};
  auto failed = files::write_files(into_missing);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ENOENT);
  EXPECT_EQ(failed->reason(), std::string(std::strerror(ENOENT)));
}

}  // namespace
