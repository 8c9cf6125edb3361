// Every console program, as built, against bad answers, bad input files and bad output names:
// each run ends with its documented exit code and message, within a time limit, and changes no
// file in its folder but the outputs of a run that succeeds.
//
// The cases are generated from each program's prompts (console_programs.h): every prompt
// answered with the end of input, an empty line, a 4,000-character line and bytes that are not
// text, and a line past the bound that never ends; every input file missing, a folder,
// unreadable, empty, short, long and a named pipe that nothing writes to; every output named as
// an input, as another output (also through a link to a file not made yet), in a missing
// folder, in a read-only folder, as a read-only file, as a named pipe that nothing reads, as a
// link loop, with a name of 255 bytes, as /dev/full and as /dev/null.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/console_programs.h"
#include "tests/hardening/folder_snapshot.h"
#include "tests/hardening/guarded_run.h"
#include "tests/support/temp_dir.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

struct MatrixCase {
  std::string name;
  const ConsoleProgram* program;
  std::string input;                             // standard input, whole
  std::function<void(const fs::path&)> arrange;  // changes the folder after the inputs are placed
  bool needs_refusal;                            // run where permissions are enforced
  int exit_code;
  std::string tail;                                             // the output ends with this
  std::vector<std::pair<std::string, std::uintmax_t>> written;  // name and size, on success
  std::string other_tail = {};  // when set, the output may end with this instead
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kLongLine(4000, 'x');
const std::string kNotText = "\x80\xfe\xff\x01\x7f\x1b";
const std::string kTooLong =
    "\nNo answer: a line of standard input is longer than 4096 bytes.  Exiting...\n";

std::string join(const std::vector<std::string>& answers) {
  std::string text;
  for (const std::string& a : answers)
    text += a + "\n";
  return text;
}

std::vector<std::string> good_answers(const ConsoleProgram& p) {
  std::vector<std::string> answers;
  for (const Prompt& prompt : p.prompts)
    answers.push_back(prompt.answer);
  return answers;
}

std::string slot_label(const Prompt& prompt, std::size_t index) {
  switch (prompt.slot) {
    case Slot::kPairA:
      return "PairA";
    case Slot::kPairB:
      return "PairB";
    case Slot::kLevel:
      return "Level";
    case Slot::kAttribute:
      return "Attributes";
    case Slot::kNumber:
      return "Number" + std::to_string(index + 1);
    case Slot::kOutput:
      break;
  }
  return "Output" + std::to_string(index + 1);
}

bool is_input(Slot slot) {
  return slot != Slot::kOutput && slot != Slot::kNumber;
}
bool is_pair(Slot slot) {
  return slot == Slot::kPairA || slot == Slot::kPairB;
}

// The outputs of a successful run with answer `index` changed to `name`.
std::vector<std::pair<std::string, std::uintmax_t>> written_with(const ConsoleProgram& p,
                                                                 std::size_t index,
                                                                 const std::string& name) {
  std::vector<std::pair<std::string, std::uintmax_t>> written;
  for (std::size_t i = 0; i < p.prompts.size(); ++i) {
    if (p.prompts[i].slot != Slot::kOutput)
      continue;
    std::string out = i == index ? name : p.prompts[i].answer;
    if (!out.starts_with("/dev/"))
      written.emplace_back(out, p.prompts[i].output_size);
  }
  return written;
}

std::vector<std::pair<std::string, std::uintmax_t>> all_written(const ConsoleProgram& p) {
  return written_with(p, p.prompts.size(), "");
}

MatrixCase success(std::string name, const ConsoleProgram& p, std::string input,
                   std::vector<std::pair<std::string, std::uintmax_t>> written) {
  return {std::move(name), &p, std::move(input), {}, false, 0, p.success_tail, std::move(written)};
}

MatrixCase failure(std::string name, const ConsoleProgram& p, std::string input, int code,
                   std::string tail) {
  return {std::move(name), &p, std::move(input), {}, false, code, std::move(tail), {}};
}

// Standard input with answer `index` replaced by `answer`.
std::string replaced(const ConsoleProgram& p, std::size_t index, const std::string& answer) {
  std::vector<std::string> answers = good_answers(p);
  answers[index] = answer;
  return join(answers);
}

void prompt_cases(const ConsoleProgram& p, std::vector<MatrixCase>& cases) {
  const std::vector<std::string> good = good_answers(p);
  for (std::size_t i = 0; i < p.prompts.size(); ++i) {
    const Prompt& prompt = p.prompts[i];
    const std::string base = p.name + "_" + slot_label(prompt, i) + "_";
    std::vector<std::string> before(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(i));

    cases.push_back(failure(base + "EndOfInput", p, join(before), 4, kEndOfInput));
    // CHIP_DIG scans its maze number as "%d" does: text that is no number is dropped unkept.
    const bool scanned = prompt.slot == Slot::kNumber && p.name == "CHIP_DIG";
    cases.push_back(failure(base + "EndlessLine", p, join(before) + std::string(5000, 'x'), 4,
                            scanned ? kEndOfInput : kTooLong));

    for (const auto& [label, answer] : std::vector<std::pair<std::string, std::string>>{
             {"EmptyLine", ""}, {"LongLine", kLongLine}, {"NotText", kNotText}}) {
      std::string name = base + label;
      if (prompt.slot == Slot::kNumber) {
        // Not a number: the prompt comes again and takes the good answer after it.
        std::vector<std::string> answers = before;
        answers.push_back(answer);
        answers.insert(answers.end(), good.begin() + static_cast<std::ptrdiff_t>(i), good.end());
        cases.push_back(success(name, p, join(answers), all_written(p)));
      } else if (is_input(prompt.slot)) {
        int code = is_pair(prompt.slot) ? p.not_found_pair : p.not_found_other;
        cases.push_back(failure(name, p, replaced(p, i, answer), code, not_found(answer)));
      } else if (answer.empty()) {
        cases.push_back(failure(name, p, replaced(p, i, answer), 6, cannot_write("", ENOENT)));
      } else if (answer == kLongLine) {
        cases.push_back(
            failure(name, p, replaced(p, i, answer), 6, cannot_write(answer, ENAMETOOLONG)));
      } else {
        cases.push_back(success(name, p, replaced(p, i, answer), written_with(p, i, answer)));
      }
    }
  }
}

using test_support::chip_make_text::level_too_short;

void input_file_cases(const ConsoleProgram& p, std::vector<MatrixCase>& cases) {
  for (std::size_t i = 0; i < p.prompts.size(); ++i) {
    const Prompt& prompt = p.prompts[i];
    if (!is_input(prompt.slot))
      continue;
    const std::string base = p.name + "_" + slot_label(prompt, i) + "_";
    const std::string file = prompt.answer;
    const std::string good = join(good_answers(p));
    auto with_size = [file](std::size_t size) {
      return [file, size](const fs::path& dir) {
        write_bytes(dir / file, test_support::pattern(size, 9));
      };
    };
    // What an input of this size gives: a pair must have the chip size, a level file at least
    // 1003 bytes, an attribute file any size.
    auto sized_case = [&](const std::string& label, std::size_t size) {
      MatrixCase c = success(base + label, p, good, all_written(p));
      if (is_pair(prompt.slot)) {
        c = failure(base + label, p, good, 2, kDamaged);
      } else if (prompt.slot == Slot::kLevel && size < 1003) {
        c = failure(base + label, p, good, 8, level_too_short(file, size));
      }
      c.arrange = with_size(size);
      cases.push_back(c);
    };

    int missing_code = is_pair(prompt.slot) ? p.not_found_pair : p.not_found_other;
    cases.push_back(failure(base + "Missing", p, replaced(p, i, "missing.bin"), missing_code,
                            not_found("missing.bin")));

    MatrixCase folder = is_pair(prompt.slot)
                            ? failure(base + "Folder", p, good, 2, kDamaged)
                            : failure(base + "Folder", p, good, 5, cannot_read(file, EISDIR));
    folder.arrange = [file](const fs::path& dir) {
      fs::remove(dir / file);
      fs::create_directory(dir / file);
    };
    cases.push_back(folder);

    // Located with size 0, a pair is damaged; any other input is opened without waiting.
    MatrixCase pipe =
        is_pair(prompt.slot)
            ? failure(base + "PipeWithoutWriter", p, good, 2, kDamaged)
            : failure(base + "PipeWithoutWriter", p, good, 5, cannot_read(file, ENXIO));
    pipe.arrange = [file](const fs::path& dir) {
      fs::remove(dir / file);
      ::mkfifo((dir / file).c_str(), 0644);
    };
    cases.push_back(pipe);

    MatrixCase unreadable = failure(base + "Unreadable", p, good, 5, cannot_read(file, EACCES));
    unreadable.arrange = [file](const fs::path& dir) { ::chmod((dir / file).c_str(), 0); };
    unreadable.needs_refusal = true;
    cases.push_back(unreadable);

    std::size_t natural = is_pair(prompt.slot)          ? p.chip_size
                          : prompt.slot == Slot::kLevel ? 1003
                                                        : 24;
    sized_case("Empty", 0);
    sized_case("Short", is_pair(prompt.slot) ? natural - 1 : natural / 2);
    sized_case("Long", is_pair(prompt.slot) ? natural + 1 : natural * 2);
  }
}

void output_cases(const ConsoleProgram& p, std::vector<MatrixCase>& cases) {
  std::string first_input, first_output;
  for (const Prompt& prompt : p.prompts) {
    if (first_input.empty() && is_input(prompt.slot))
      first_input = prompt.answer;
  }
  const std::string good = join(good_answers(p));
  for (std::size_t i = 0; i < p.prompts.size(); ++i) {
    const Prompt& prompt = p.prompts[i];
    if (prompt.slot != Slot::kOutput)
      continue;
    const std::string base = p.name + "_" + slot_label(prompt, i) + "_";

    cases.push_back(failure(base + "NamesAnInput", p, replaced(p, i, first_input), 7,
                            test_support::names_input(first_input, first_input)));
    if (!first_output.empty()) {
      cases.push_back(failure(base + "NamesAnotherOutput", p, replaced(p, i, first_output), 7,
                              test_support::names_output(first_output, first_output)));
      // The first output is a link to this one's file, which nobody has made yet.
      // The program writes its outputs in an order of its own, which decides which one of the
      // two the message names first.
      MatrixCase dangling = failure(base + "LinkedFromAnotherOutput", p, good, 7,
                                    test_support::names_output(prompt.answer, first_output));
      dangling.other_tail = test_support::names_output(first_output, prompt.answer);
      dangling.arrange = [first_output, name = prompt.answer](const fs::path& dir) {
        fs::create_symlink(name, dir / first_output);
      };
      cases.push_back(dangling);
    } else {
      first_output = prompt.answer;
    }
    cases.push_back(failure(base + "MissingFolder", p, replaced(p, i, "nodir/out.bin"), 6,
                            cannot_write("nodir/out.bin", ENOENT)));

    MatrixCase read_only = failure(base + "ReadOnlyFolder", p, replaced(p, i, "ro/out.bin"), 6,
                                   cannot_write("ro/out.bin", EACCES));
    read_only.arrange = [](const fs::path& dir) {
      fs::create_directory(dir / "ro");
      fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    };
    read_only.needs_refusal = true;
    cases.push_back(read_only);

    cases.push_back(failure(base + "DevFull", p, replaced(p, i, "/dev/full"), 6,
                            cannot_write("/dev/full", ENOSPC)));

    MatrixCase read_only_file =
        failure(base + "ReadOnlyFile", p, good, 6, cannot_write(prompt.answer, EACCES));
    read_only_file.arrange = [name = prompt.answer](const fs::path& dir) {
      write_bytes(dir / name, Bytes(10, 0x42));
      ::chmod((dir / name).c_str(), 0444);
    };
    read_only_file.needs_refusal = true;
    cases.push_back(read_only_file);

    MatrixCase pipe =
        failure(base + "PipeWithoutReader", p, good, 6, cannot_write(prompt.answer, ENXIO));
    pipe.arrange = [name = prompt.answer](const fs::path& dir) {
      ::mkfifo((dir / name).c_str(), 0644);
    };
    cases.push_back(pipe);

    MatrixCase loop = failure(base + "LinkLoop", p, good, 6, cannot_write(prompt.answer, ELOOP));
    loop.arrange = [name = prompt.answer](const fs::path& dir) {
      fs::create_symlink(name, dir / name);
    };
    cases.push_back(loop);

    const std::string longest = std::string(251, 'n') + ".bin";
    cases.push_back(
        success(base + "NameOf255Bytes", p, replaced(p, i, longest), written_with(p, i, longest)));
    cases.push_back(
        success(base + "DevNull", p, replaced(p, i, "/dev/null"), written_with(p, i, "/dev/null")));
  }
}

std::vector<MatrixCase> all_cases() {
  std::vector<MatrixCase> cases;
  for (const ConsoleProgram* p : console_programs()) {
    prompt_cases(*p, cases);
    input_file_cases(*p, cases);
    output_cases(*p, cases);
  }
  return cases;
}

std::string last_part(const std::string& out) {
  return out.size() > 300 ? "..." + out.substr(out.size() - 300) : out;
}

class BadInputMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(BadInputMatrix, EndsAsDocumentedAndWritesOnlyItsOutputs) {
  const MatrixCase& c = GetParam();
  if (c.needs_refusal) {
    if (auto why = refusals_unavailable())
      GTEST_SKIP() << *why;
  }
  test_support::TempDir dir;
  open_to_everyone(dir.path());
  c.program->place_inputs(dir.path());
  if (c.arrange)
    c.arrange(dir.path());
  const Snapshot before = snapshot_folder(dir.path());

  GuardedRun run = run_guarded(c.program->name, c.input, dir.path(),
                               c.needs_refusal ? RunAs::kUnprivileged : RunAs::kCaller);
  ASSERT_FALSE(run.hung) << "still running at the time limit";
  EXPECT_EQ(run.exit_code, c.exit_code) << last_part(run.out);
  EXPECT_TRUE(run.out.ends_with(c.tail) ||
              (!c.other_tail.empty() && run.out.ends_with(c.other_tail)))
      << "expected the end\n"
      << c.tail << "\ngot\n"
      << last_part(run.out);

  const Snapshot after = snapshot_folder(dir.path());
  std::vector<std::string> expected;
  for (const auto& [name, size] : c.written)
    expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(changed_entries(before, after), expected);
  for (const auto& [name, size] : c.written) {
    auto found = after.find(name);
    if (found == after.end())
      continue;  // reported above
    EXPECT_EQ(found->second.kind, 'f') << name;
    EXPECT_EQ(found->second.bytes.size(), size) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInputMatrix, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<MatrixCase>& test) {
                           return test.param.name;
                         });

}  // namespace
}  // namespace hardening
