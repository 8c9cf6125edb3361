// Every console program, as built, writing onto a 64 KiB disk with room for about half its
// outputs (none at all for CHIP_DIG's one): the run reports that there is no room, each old
// output stays byte for byte as it was, and no temporary file nor any of its space is left.

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/hardening/guarded_run.h"
#include "tests/hardening/small_disk.h"
#include "tests/support/temp_dir.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

std::uintmax_t free_blocks(const fs::path& dir) {
  struct statvfs st {};
  ::statvfs(dir.c_str(), &st);
  return st.f_bfree;
}

class DiskFull : public testing::TestWithParam<const ConsoleProgram*> {};

TEST_P(DiskFull, ReportsNoRoomAndKeepsEveryOldOutput) {
  const ConsoleProgram& program = *GetParam();
  test_support::TempDir dir;
  program.place_inputs(dir.path());
  fs::create_directory(dir.path() / "small");
  SmallDisk disk(dir.path() / "small");
  if (disk.unavailable())
    GTEST_SKIP() << *disk.unavailable();

  std::map<std::size_t, std::string> answers;
  std::size_t pages = 0;
  for (std::size_t n = 0; n < program.outputs().size(); ++n) {
    std::size_t prompt = program.output_prompt(n);
    answers[prompt] = "small/" + program.prompts[prompt].answer;
    write_bytes(dir.path() / answers[prompt], Bytes(100 + n, static_cast<std::uint8_t>(n)));
    pages += (program.prompts[prompt].output_size + 4095) / 4096;
  }
  disk.fill_leaving(program.outputs().size() > 1 ? pages / 2 : 0);
  const Snapshot before = snapshot_folder(dir.path());
  const std::uintmax_t free_before = free_blocks(dir.path() / "small");

  // The answers name the inputs as they lie in the folder and the outputs on the small disk.
  std::string input;
  for (std::size_t i = 0; i < program.prompts.size(); ++i) {
    input += (answers.count(i) ? answers[i] : program.prompts[i].answer) + "\n";
  }
  GuardedRun run = run_guarded(program.name, input, dir.path());
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(run.exit_code, 6) << run.out;
  EXPECT_NE(run.out.find("Cannot write small/"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with(": No space left on device.  Exiting...\n")) << run.out;

  EXPECT_EQ(changed_entries(before, snapshot_folder(dir.path())), std::vector<std::string>{});
  EXPECT_EQ(free_blocks(dir.path() / "small"), free_before);
}

INSTANTIATE_TEST_SUITE_P(Programs, DiskFull, testing::ValuesIn(console_programs()),
                         [](const testing::TestParamInfo<const ConsoleProgram*>& test) {
                           return test.param->name;
                         });

}  // namespace
}  // namespace hardening
