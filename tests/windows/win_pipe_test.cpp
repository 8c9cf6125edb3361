// Windows' named pipes as inputs: read to the end, refused past the limit, and never read for
// ever, as a FIFO is on POSIX.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "rom_files/file_io.h"
#include "rom_files/image_files.h"
#include "rom_files/win_names.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;

// A pipe's server end, waiting for one reader, and its name as a user types it.
class PipeServer {
 public:
  PipeServer() {
    static int count = 0;
    name_ = "\\\\.\\pipe\\dunmarrow-input-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(++count);
    handle_ = ::CreateNamedPipeW(files::win::wide_name(name_)->c_str(), PIPE_ACCESS_OUTBOUND,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 0, 0, nullptr);
  }
  ~PipeServer() {
    if (handle_ != INVALID_HANDLE_VALUE)
      ::CloseHandle(handle_);
  }
  bool made() const { return handle_ != INVALID_HANDLE_VALUE; }
  const std::string& name() const { return name_; }

  // Sends the bytes in pieces once the reader is there; with `close`, ends the pipe after.
  std::thread send(Bytes bytes, bool close) {
    return std::thread([this, bytes, close] {
      ::ConnectNamedPipe(handle_, nullptr);
      for (std::size_t at = 0; at < bytes.size(); at += 100) {
        DWORD wrote = 0;
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(100, bytes.size() - at));
        ::WriteFile(handle_, bytes.data() + at, piece, &wrote, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (close) {
        ::FlushFileBuffers(handle_);
        ::DisconnectNamedPipe(handle_);
      }
    });
  }

 private:
  std::string name_;
  HANDLE handle_;
};

TEST(NamedPipe, IsReadInPiecesToItsEnd) {
  PipeServer server;
  ASSERT_TRUE(server.made());
  const Bytes level = test_support::pattern(1003, 7);
  std::thread writer = server.send(level, true);
  auto read = files::read_level_file(server.name());
  writer.join();
  ASSERT_TRUE(read) << read.error().reason();
  EXPECT_TRUE(read.value().complete());
  EXPECT_TRUE(std::equal(level.begin(), level.end(), read.value().bytes.begin()));
}

TEST(NamedPipe, SendingMoreThanTheLimitIsRefused) {
  PipeServer server;
  ASSERT_TRUE(server.made());
  std::thread writer = server.send(Bytes(101, 2), true);
  auto read = files::read_whole_file(server.name(), 100);
  writer.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, EFBIG);
}

TEST(NamedPipe, AWriterThatSendsNothingEndsTheReadAfterTheWait) {
  PipeServer server;
  ASSERT_TRUE(server.made());
  std::thread writer = server.send({}, false);
  auto start = std::chrono::steady_clock::now();
  auto read = files::read_level_file(server.name());
  auto waited = std::chrono::steady_clock::now() - start;
  writer.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, EAGAIN);
  EXPECT_GE(waited, std::chrono::milliseconds(files::kInputWaitMs));
}

TEST(NamedPipe, NoServerIsNotFound) {
  auto read = files::read_level_file("\\\\.\\pipe\\dunmarrow-no-such-pipe");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, ENOENT);
}

}  // namespace
