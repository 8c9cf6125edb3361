// Every console program, as built, with standard output itself in the way: a full disk as
// standard output ends the run with exit code 6 and a message on standard error, writing no
// output; "/dev/stdout" as an output name writes into whatever standard output is, a pipe or a
// redirected file, after the dialogue's transcript, and never replaces it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

// Runs the program in `dir` through the shell, which redirects its standard output as
// `redirect` says ($1 is a file outside the folder that takes its standard error).
test_support::ProgramRun run_redirected(const ConsoleProgram& program, const std::string& input,
                                        const fs::path& dir, const std::string& redirect,
                                        const std::string& err) {
  const std::string command = "exec \"$0\" " + redirect + " 2>\"$1\"";
  return test_support::run_program(
      "/bin/sh", input, dir,
      {"-c", command, test_support::built_program(program.name).string(), err});
}

class StandardOutput : public testing::TestWithParam<const ConsoleProgram*> {};

TEST_P(StandardOutput, AFullDiskAsStandardOutputEndsTheRunWithCode6) {
  const ConsoleProgram& program = *GetParam();
  test_support::TempDir dir, elsewhere;
  program.place_inputs(dir.path());
  const Snapshot before = snapshot_folder(dir.path());
  const std::string err = elsewhere.file("err.txt");

  auto run = run_redirected(program, program.answers(), dir.path(), ">/dev/full", err);
  EXPECT_EQ(run.exit_code, 6);
  const Bytes message = test_support::read_file(err);
  EXPECT_EQ(std::string(message.begin(), message.end()),
            "Cannot write standard output: No space left on device.  Exiting...\n");
  EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), std::vector<std::string>{});
}

// The first output named /dev/stdout: into a pipe (the test reads it) and into a file that
// standard output was redirected to, which keeps the transcript and stays the same file.
TEST_P(StandardOutput, DevStdoutAsAnOutputGoesAfterTheTranscript) {
  const ConsoleProgram& program = *GetParam();
  const std::size_t prompt = program.output_prompt(0);
  Bytes expected;
  {
    test_support::TempDir clean;
    program.place_inputs(clean.path());
    DialogueRun run = run_in_process(program, program.answers_in(clean.path()));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    expected = test_support::read_file(clean.file(program.prompts[prompt].answer));
  }
  std::map<std::size_t, std::string> answers{{prompt, "/dev/stdout"}};
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "into a redirected file" : "into a pipe");
    test_support::TempDir dir, elsewhere;
    program.place_inputs(dir.path());
    const std::string log = elsewhere.file("log.txt");
    auto run = run_redirected(program, program.answers_in(dir.path(), answers), dir.path(),
                              to_file ? ">\"$1.log\"" : "", elsewhere.file("err.txt"));
    EXPECT_EQ(run.exit_code, 0);
    std::string out = run.out;
    if (to_file) {
      EXPECT_EQ(out, "");
      Bytes bytes = test_support::read_file(elsewhere.file("err.txt.log"));
      out.assign(bytes.begin(), bytes.end());
    }
    ASSERT_GE(out.size(), expected.size());
    const std::string transcript = out.substr(0, out.size() - expected.size());
    EXPECT_TRUE(transcript.starts_with(program.name)) << "the transcript is kept before it";
    EXPECT_EQ(Bytes(out.end() - static_cast<std::ptrdiff_t>(expected.size()), out.end()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardOutput, testing::ValuesIn(console_programs()),
                         [](const testing::TestParamInfo<const ConsoleProgram*>& test) {
                           return test.param->name;
                         });

// /dev/stdout as an output, into a pipe whose reader has stopped reading: the output stalls,
// and its failure is said on standard error, since standard output is the stream that stalled.
TEST(StandardOutputStalled, ItsFailureIsSaidOnStandardError) {
  const ConsoleProgram& program = chip_hero();  // its outputs are larger than the room left
  test_support::TempDir dir, elsewhere;
  program.place_inputs(dir.path());
  std::map<std::size_t, std::string> answers{{program.output_prompt(0), "/dev/stdout"}};
  const std::string input = program.answers_in(dir.path(), answers);
  const std::string in_file = elsewhere.write("answers.txt", Bytes(input.begin(), input.end()));
  const std::string err = elsewhere.file("err.txt");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Filled up to the room the transcript takes, so the output finds too little room.
  const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 16384);
  const std::string filler(static_cast<std::size_t>(capacity) - 8192, 'x');
  ASSERT_EQ(::write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  const std::string program_path = test_support::built_program(program.name).string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int in = ::open(in_file.c_str(), O_RDONLY);
    int to = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0 || ::chdir(dir.path().c_str()) != 0)
      ::_exit(127);
    ::dup2(in, 0);
    ::dup2(ends[1], 1);
    ::dup2(to, 2);
    ::close(ends[0]);
    ::execl(program_path.c_str(), program_path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ends[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << status;
  const Bytes said = test_support::read_file(err);
  EXPECT_EQ(std::string(said.begin(), said.end()),
            "Cannot write /dev/stdout: it took no byte for 2 seconds.  Exiting...\n");
}

}  // namespace
}  // namespace hardening
