#include "rom_files/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "rom_files/image_files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

struct ReadCase {
  const char* what;
  std::size_t size;                      // of the file
  std::optional<std::uint64_t> located;  // the size it was located with
  std::size_t count;
  int code;             // 0: read
  std::size_t present;  // on success
};

// Reads of a regular file: a short file is no failure, a file whose size differs from the one
// it was located with (it changed meanwhile) is.
TEST(ReadPrefix, CountsTheBytesAgainstTheSizeChecked) {
  const ReadCase cases[] = {
      {"whole", 24, 24, 24, 0, 24},
      {"a prefix", 100, 100, 24, 0, 24},
      {"short", 10, 10, 24, 0, 10},
      {"not located", 10, std::nullopt, 24, 0, 10},
      {"grown since located", 30, 24, 24, -1, 0},
      {"shrunk since located", 20, 24, 24, -1, 0},
      {"emptied since located", 0, 24, 24, -1, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Bytes bytes = test_support::pattern(c.size, 5);
    std::string path = dir.write("f", bytes);
    auto read = files::read_prefix(path, c.count, c.located);
    if (c.code != 0) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().reason(), "the file changed while it was read");
      continue;
    }
    ASSERT_TRUE(read) << read.error().reason();
    EXPECT_EQ(read.value().present, c.present);
    ASSERT_EQ(read.value().bytes.size(), c.count);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<long>(c.present),
                           read.value().bytes.begin()));
    for (std::size_t i = c.present; i < c.count; ++i)
      EXPECT_EQ(read.value().bytes[i], rom::kPastEnd);
  }
}

TEST(ReadWholeFile, RefusesMoreThanTheLimitFromAFileAndFromAPipe) {
  TempDir dir;
  std::string path = dir.write("big", Bytes(101, 1));
  auto file = files::read_whole_file(path, 100);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().code, EFBIG);
  ASSERT_TRUE(files::read_whole_file(path, 101));

#ifndef _WIN32  // no FIFOs: tests/windows reads Windows' named pipes
  std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opened for reading and writing, a pipe has its writer at once (it needs no reader to
  // open), which holds the bytes until the read takes them.
  int fd = ::open(pipe.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const Bytes bytes(101, 2);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), 101);
  auto piped = files::read_whole_file(pipe, 100);
  ::close(fd);
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error().code, EFBIG);
#endif
}

#ifndef _WIN32
// A named pipe never blocks a read: one with a writer is read to its end, one without fails at
// once, one whose writer sends nothing fails after the wait.
TEST(ReadLevelFile, APipeIsReadWithoutEverHanging) {
  TempDir dir;
  std::string pipe = dir.file("level.lvl");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  auto alone = files::read_level_file(pipe);
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error().code, ENXIO);

  const Bytes level = test_support::pattern(1003, 7);
  int fd = ::open(pipe.c_str(), O_RDWR);  // the writer, there at once
  ASSERT_GE(fd, 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < level.size(); at += 100) {  // in pieces
      (void)::write(fd, level.data() + at, std::min<std::size_t>(100, level.size() - at));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto read = files::read_level_file(pipe);  // takes 1003 bytes, waiting for each piece
  writer.join();
  ::close(fd);
  ASSERT_TRUE(read) << read.error().reason();
  EXPECT_TRUE(read.value().complete());
  EXPECT_TRUE(std::equal(level.begin(), level.end(), read.value().bytes.begin()));

  int silent = ::open(pipe.c_str(), O_RDWR);
  auto waited = files::read_level_file(pipe);
  ::close(silent);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().code, EAGAIN);
}
#endif

TEST(ReadLevelFile, AFolderFailsAndAShortFileSaysHowShort) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  auto folder = files::read_level_file(dir.file("folder"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().code, EISDIR);

  auto short_file = files::read_level_file(dir.write("short.lvl", Bytes(500, 3)));
  ASSERT_TRUE(short_file);
  EXPECT_FALSE(short_file.value().complete());
  EXPECT_EQ(short_file.value().present, 500u);
  EXPECT_EQ(short_file.value().bytes[500], rom::kPastEnd);
}

}  // namespace
