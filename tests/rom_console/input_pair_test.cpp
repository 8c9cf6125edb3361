#include "rom_console/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

#include "rom_common/rom_pair.h"
#include "rom_files/safe_writer.h"
#include "tests/support/console_texts.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

// A pair is taken only when both images have the chip size the dialogue asks for; otherwise
// the dialogue stops after B with exit code 2, before anything is read.
TEST(PairSizes, APairIsTakenOnlyWhenBothHaveTheChipSize) {
  struct Case {
    std::size_t a, b, chip;
    bool taken;
  };
  const Case cases[] = {
      {16384, 16384, 16384, true},  {16383, 16383, 16384, false}, {32768, 32768, 16384, false},
      {16384, 16383, 16384, false}, {0, 16384, 16384, false},     {32768, 32768, 32768, true},
      {16384, 16384, 32768, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.chip));
    TempDir dir;
    std::string a = dir.write("a.bin", Bytes(c.a, 1));
    std::string b = dir.write("b.bin", Bytes(c.b, 2));
    std::istringstream in(a + "\n" + b + "\n");
    std::ostringstream out;
    console::PairNames names;
    int code = console::run_dialogue(in, out, [&](console::Console& console) {
      names = console::ask_input_pair(console, {"A?  ", "B?  ", c.chip});
    });
    EXPECT_EQ(code, c.taken ? console::kExitSuccess : console::kExitPairDamaged);
    EXPECT_EQ(out.str(), c.taken ? "A?  B?  " : "A?  B?  " + test_support::kDamaged);
    EXPECT_EQ(names.a, c.taken ? a : "");
    EXPECT_EQ(names.b, c.taken ? b : "");
  }
}

// Serves `first`, then runs `between` once, at the prompt that reads past it, and serves
// `then`.
struct PromptHook : std::streambuf {
  PromptHook(std::string first, std::function<void()> between, std::string then)
      : first_(std::move(first)), then_(std::move(then)), between_(std::move(between)) {
    setg(first_.data(), first_.data(), first_.data() + first_.size());
  }
  int_type underflow() override {
    if (!between_)
      return traits_type::eof();
    auto run = std::move(between_);
    between_ = nullptr;
    run();
    setg(then_.data(), then_.data(), then_.data() + then_.size());
    return traits_type::to_int_type(then_[0]);
  }
  std::string first_, then_;
  std::function<void()> between_;
};

// A dialogue waiting at a prompt after its pair holds no lock of the pair's folder, so a writer
// into it goes on at once; the pair is then located again and read as it is after that write,
// both images of one version.
TEST(PairLocks, NoneIsHeldAtAPromptAndThePairIsReadAsItIsThen) {
  TempDir dir;
  std::string a = dir.write("a.bin", Bytes(16, 1));
  std::string b = dir.write("b.bin", Bytes(16, 2));
  test_support::ScopedEnvironment short_wait("DUNMARROW_WAIT_LIMIT", "0.5");
  std::optional<files::WriteError> written = files::WriteError{};
  const Bytes new_a(16, 3), new_b(16, 4);
  PromptHook answers(
      a + "\n" + b + "\n",
      [&] {
        const files::OutputFile set[] = {{a, new_a}, {b, new_b}};
        written = files::write_files(set);
      },
      "x.lvl\n");
  std::istream in(&answers);
  std::ostringstream out;
  console::PairBytes pair;
  int code = console::run_dialogue(in, out, [&](console::Console& console) {
    console::PairNames names = console::ask_input_pair(console, {"A?  ", "B?  ", 16});
    EXPECT_EQ(console::ask_line(console, "Level?  "), "x.lvl");  // the write comes meanwhile
    pair = console::read_pair(console, names, 16);
  });
  EXPECT_FALSE(written) << written->reason();
  EXPECT_EQ(code, console::kExitSuccess) << out.str();
  EXPECT_EQ(pair.a, new_a);
  EXPECT_EQ(pair.b, new_b);
}

}  // namespace
