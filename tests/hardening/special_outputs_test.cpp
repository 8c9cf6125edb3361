// Every console dialogue, in-process, with its first output given as something other than a
// plain new file: a symbolic link keeps pointing at the file it names, which now holds the
// output; a pipe with a reader and a private character device stay what they are, and the
// reader gets the output whole; a replaced file keeps its owner and mode. And every input that
// is not an image of the pair, given as a named pipe with a writer, is read as the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/hardening/pipe_reader.h"
#include "tests/hardening/pipe_writer.h"
#include "tests/support/temp_dir.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

enum class Target { kLink, kPipe, kDevice, kOwnedFile };

const char* const kTargetNames[] = {"SymbolicLink", "PipeWithAReader", "CharacterDevice",
                                    "OwnedFile"};

void PrintTo(Target target, std::ostream* os) {
  *os << kTargetNames[static_cast<int>(target)];
}

using Param = std::tuple<const ConsoleProgram*, Target>;

class SpecialOutput : public testing::TestWithParam<Param> {};

TEST_P(SpecialOutput, StaysWhatItIsAndGetsTheOutput) {
  const auto& [program, target] = GetParam();
  const std::size_t prompt = program->output_prompt(0);
  const std::string output = program->prompts[prompt].answer;

  // The output as a plain run writes it.
  Bytes expected;
  {
    test_support::TempDir clean;
    program->place_inputs(clean.path());
    DialogueRun run = run_in_process(*program, program->answers_in(clean.path()));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    expected = test_support::read_file(clean.file(output));
  }

  test_support::TempDir dir;
  program->place_inputs(dir.path());
  const fs::path path = dir.path() / output;
  const fs::path real = dir.path() / "real.bin";
  std::optional<PipeReader> reader;
  switch (target) {
    case Target::kLink:
      write_bytes(real, Bytes(5, 1));
      fs::create_symlink("real.bin", path);
      break;
    case Target::kPipe:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      reader.emplace(path);
      break;
    case Target::kDevice:
      if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod of a copy of /dev/null: " << std::strerror(errno);
      }
      break;
    case Target::kOwnedFile:
      write_bytes(path, Bytes(5, 1));
      ::chmod(path.c_str(), 0604);
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      }
      break;
  }
  const Snapshot before = snapshot_folder(dir.path());

  DialogueRun run = run_in_process(*program, program->answers_in(dir.path()));
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const Snapshot after = snapshot_folder(dir.path());

  // Nothing but the file the output names, and the other outputs, may differ.
  std::vector<std::string> allowed = program->outputs();
  allowed.push_back("real.bin");
  for (const std::string& name : changed_entries(before, after)) {
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;
  }
  const EntryState& was = before.at(output);
  const EntryState& now = after.at(output);
  switch (target) {
    case Target::kLink:
      EXPECT_EQ(now, was) << "the link itself is kept";
      EXPECT_EQ(after.at("real.bin").bytes, expected);
      EXPECT_EQ(after.at("real.bin").mode, before.at("real.bin").mode);
      break;
    case Target::kPipe:
      EXPECT_EQ(reader->finish(), expected);
      EXPECT_EQ(now, was);
      break;
    case Target::kDevice:
      EXPECT_EQ(now, was);
      break;
    case Target::kOwnedFile:
      EXPECT_EQ(now.bytes, expected);
      EXPECT_EQ(now.mode, was.mode);
      EXPECT_EQ(now.owner, was.owner);
      EXPECT_EQ(now.group, was.group);
      break;
  }
}

std::string param_name(const testing::TestParamInfo<Param>& info) {
  const auto& [program, target] = info.param;
  return program->name + "_" + kTargetNames[static_cast<int>(target)];
}

INSTANTIATE_TEST_SUITE_P(Dialogues, SpecialOutput,
                         testing::Combine(testing::ValuesIn(console_programs()),
                                          testing::Values(Target::kLink, Target::kPipe,
                                                          Target::kDevice, Target::kOwnedFile)),
                         param_name);

class SpecialInput : public testing::TestWithParam<const ConsoleProgram*> {};

TEST_P(SpecialInput, APipeWithAWriterIsReadAsTheFile) {
  const ConsoleProgram& program = *GetParam();
  std::vector<Bytes> expected;
  {
    test_support::TempDir clean;
    program.place_inputs(clean.path());
    DialogueRun run = run_in_process(program, program.answers_in(clean.path()));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    for (const std::string& output : program.outputs())
      expected.push_back(test_support::read_file(clean.file(output)));
  }
  for (const Prompt& prompt : program.prompts) {
    if (prompt.slot != Slot::kLevel && prompt.slot != Slot::kAttribute)
      continue;
    SCOPED_TRACE(prompt.answer);
    test_support::TempDir dir;
    program.place_inputs(dir.path());
    fs::remove(dir.path() / prompt.answer);
    ASSERT_EQ(::mkfifo((dir.path() / prompt.answer).c_str(), 0600), 0);
    PipeWriter writer(dir.path() / prompt.answer, prompt.content);
    DialogueRun run = run_in_process(program, program.answers_in(dir.path()));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    for (std::size_t n = 0; n < expected.size(); ++n)
      EXPECT_EQ(test_support::read_file(dir.file(program.outputs()[n])), expected[n]);
  }
}

// CHIP_DIG reads no input but its pair.
INSTANTIATE_TEST_SUITE_P(Dialogues, SpecialInput, testing::Values(&chip_make(), &chip_hero()),
                         [](const testing::TestParamInfo<const ConsoleProgram*>& test) {
                           return test.param->name;
                         });

// The first output a link that another user planted in a sticky folder for everyone, leading
// to a file of the runner's, or nowhere: each dialogue refuses it, naming the link, writes
// nothing, and the file it leads to stays as it was, whatever the kernel's protection of such
// links says.
class PlantedLink : public testing::TestWithParam<const ConsoleProgram*> {};

TEST_P(PlantedLink, IsRefusedNamingTheLink) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "planting a link of another user needs the superuser";
  const ConsoleProgram& program = *GetParam();
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "leading to a file");
    test_support::TempDir dir;
    program.place_inputs(dir.path());
    fs::create_directory(dir.file("shared"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    const Bytes old(100, 0x42);
    write_bytes(dir.file("rootfile"), old);
    const std::string link = dir.file("shared/link.out");
    ASSERT_EQ(::symlink(dangling ? "../nofile" : "../rootfile", link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    const Snapshot before = snapshot_folder(dir.path());

    std::map<std::size_t, std::string> answers{{program.output_prompt(0), link}};
    DialogueRun run = run_in_process(program, program.answers_in(dir.path(), answers));
    EXPECT_EQ(run.exit_code, 6);
    const std::string said = "Cannot write " + link + ": Permission denied.  " + link +
                             " is a link that another user made in a folder that everyone may "
                             "write: it is not followed.  Exiting...\n";
    EXPECT_TRUE(run.out.size() >= said.size() &&
                run.out.compare(run.out.size() - said.size(), said.size(), said) == 0)
        << run.out;
    EXPECT_EQ(test_support::read_file(dir.file("rootfile")), old);
    EXPECT_FALSE(fs::exists(dir.file("nofile")));
    EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogues, PlantedLink, testing::ValuesIn(console_programs()));

}  // namespace
}  // namespace hardening
