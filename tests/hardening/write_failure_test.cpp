// Every console dialogue, run in-process with one of the writer's system calls failing through
// files::ScopedPlatform: the n-th call, for every n a clean run makes, once and for ever after.
// Each time the run reports it (exit code 6, "Cannot write"), every output is byte for byte its
// old content or its new one, never empty or short, and every old content survives: at its
// name or in a file the message names, unless the message reports that output written (a
// failure after the renames, such as the folder's sync). Nothing else is left but files the
// message names. A single failure is taken back whole: every output keeps its old content,
// unless the message reports the outputs written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "rom_files/safe_writer.h"
#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/support/failing_platform.h"
#include "tests/support/temp_dir.h"

namespace hardening {

using test_support::FailingPlatform;
namespace {

using Mode = FailingPlatform::Mode;

// Old outputs of distinct lengths, so a swapped or cut file shows.
Bytes old_content(std::size_t n) {
  return Bytes(100 + 7 * n, static_cast<std::uint8_t>(0xE0 + n));
}

struct RunFolder {
  test_support::TempDir dir;
  std::vector<std::string> outputs;  // full names, in prompt order
};

void prepare(const ConsoleProgram& program, bool old_outputs, RunFolder& setup) {
  program.place_inputs(setup.dir.path());
  for (const std::string& name : program.outputs()) {
    setup.outputs.push_back(setup.dir.file(name));
    if (old_outputs)
      write_bytes(setup.outputs.back(), old_content(setup.outputs.size()));
  }
}

// How the calls fail: with a code a disk, a permission or a signal gives, once or for ever. (An
// interruption for ever, with no signal behind it, is a lock or a pipe that never has room: the
// writer waits, as it waits for them.)
struct Failure {
  int code;
  const char* code_name;
  Mode mode;
};

const Failure kFailures[] = {
    {EIO, "EIO", Mode::kOnce},       {EIO, "EIO", Mode::kForEver},
    {ENOSPC, "ENOSPC", Mode::kOnce}, {ENOSPC, "ENOSPC", Mode::kForEver},
    {EACCES, "EACCES", Mode::kOnce}, {EACCES, "EACCES", Mode::kForEver},
    {EINTR, "EINTR", Mode::kOnce},
};

using Param = std::tuple<const ConsoleProgram*, Failure, bool>;

class WriteFailure : public testing::TestWithParam<Param> {};

// Made again, the failed call succeeded: the outputs are new, and nothing else is left.
void expect_written_whole(const ConsoleProgram& program, const RunFolder& setup,
                          const std::vector<Bytes>& fresh,
                          const std::vector<std::string>& changed) {
  for (std::size_t i = 0; i < setup.outputs.size(); ++i)
    EXPECT_EQ(test_support::read_file(setup.outputs[i]), fresh[i]) << setup.outputs[i];
  const auto& outputs = program.outputs();
  for (const std::string& name : changed) {
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), name), outputs.end())
        << name << " is left by a run that succeeded";
  }
}

TEST_P(WriteFailure, LeavesOldOrNewOutputsAndReportsEveryFileLeft) {
  const auto& [program, failure, old_outputs] = GetParam();
  const Mode mode = failure.mode;

  // A clean run, counting the calls the same setup makes, gives each output's new content.
  std::vector<Bytes> fresh;
  int calls = 0;
  {
    RunFolder setup;
    prepare(*program, old_outputs, setup);
    FailingPlatform counting;
    files::ScopedPlatform scope(counting);
    DialogueRun run = run_in_process(*program, program->answers_in(setup.dir.path()));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    for (const std::string& name : setup.outputs)
      fresh.push_back(test_support::read_file(name));
    calls = counting.calls();
  }
  ASSERT_GT(calls, 0) << "the scoped platform was not used";

  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
    RunFolder setup;
    prepare(*program, old_outputs, setup);
    const Snapshot before = snapshot_folder(setup.dir.path());

    FailingPlatform ops(n, mode, failure.code);
    DialogueRun run{};
    {
      files::ScopedPlatform scope(ops);
      run = run_in_process(*program, program->answers_in(setup.dir.path()));
    }
    ASSERT_TRUE(ops.failed());
    const Snapshot after = snapshot_folder(setup.dir.path());
    if (failure.code == EINTR && run.exit_code == 0) {
      expect_written_whole(*program, setup, fresh, changed_entries(before, after));
      continue;
    }
    EXPECT_EQ(run.exit_code, 6);
    EXPECT_NE(run.out.find("Cannot write "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(": " + std::string(std::strerror(failure.code)) + ".  "),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("Exiting...\n")) << run.out;
    const std::string message = run.out.substr(run.out.rfind("Cannot write "));
    const bool written = message.find(" is written.") != std::string::npos;

    std::vector<Bytes> kept;  // what the files the message names hold
    for (const std::string& name : changed_entries(before, after)) {
      bool is_output = false;
      for (const std::string& output : program->outputs())
        is_output |= name == output;
      if (is_output)
        continue;
      EXPECT_NE(message.find(setup.dir.file(name)), std::string::npos)
          << name
          << " was created, changed or removed, and the message does not say so: " << message;
      auto found = after.find(name);
      if (found != after.end())
        kept.push_back(found->second.bytes);
    }
    for (std::size_t i = 0; i < setup.outputs.size(); ++i) {
      const std::string name = program->outputs()[i];
      auto found = after.find(name);
      bool is_old = old_outputs ? found != after.end() && found->second.bytes == old_content(i + 1)
                                : found == after.end();
      bool is_new = found != after.end() && found->second.bytes == fresh[i];
      EXPECT_TRUE(is_old || is_new) << name << " is neither its old nor its new content";
      if (mode == Mode::kOnce && !written) {
        EXPECT_TRUE(is_old) << name << " should have been taken back: " << message;
      }
      // An output the message reports written was replaced, as a run that succeeds replaces it.
      if (old_outputs && !is_old &&
          message.find(setup.outputs[i] + " is written.") == std::string::npos) {
        bool survives = std::find(kept.begin(), kept.end(), old_content(i + 1)) != kept.end();
        EXPECT_TRUE(survives) << "the old " << name << " is lost: " << message;
      }
    }
  }
}

std::string param_name(const testing::TestParamInfo<Param>& info) {
  const auto& [program, failure, old_outputs] = info.param;
  return program->name + (failure.mode == Mode::kOnce ? "_Once" : "_ForEver") + "_" +
         failure.code_name + (old_outputs ? "_OverOldFiles" : "_NewFiles");
}

INSTANTIATE_TEST_SUITE_P(Dialogues, WriteFailure,
                         testing::Combine(testing::ValuesIn(console_programs()),
                                          testing::ValuesIn(kFailures), testing::Bool()),
                         param_name);

// The scope is what makes the platform reach a writer that passes none of its own, and it
// ends with the scope: the same write goes to the system again afterwards.
TEST(ScopedPlatform, ReachesWritersWithoutOneAndEndsWithItsScope) {
  test_support::TempDir dir;
  const Bytes bytes(10, 1);
  FailingPlatform outer(1, Mode::kForEver);
  {
    files::ScopedPlatform scope(outer);
    FailingPlatform inner;
    {
      files::ScopedPlatform nested(inner);
      EXPECT_FALSE(files::write_file(dir.file("a"), bytes));
      EXPECT_GT(inner.calls(), 0);
    }
    EXPECT_TRUE(files::write_file(dir.file("b"), bytes));
  }
  EXPECT_FALSE(files::write_file(dir.file("d"), bytes));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "d"}));
}

}  // namespace
}  // namespace hardening
