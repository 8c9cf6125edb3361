/*
 * Drives console dialogues through in-memory streams and checks the exit code, the exact text
 * written and the files left behind. Most tests pass a body to run, which hands it to
 * console::run_dialogue and returns the code with the captured output; anything else the body
 * learns comes back through captured references. The tests of endless input and of failing output
 * call run_dialogue themselves, with stream buffers that misbehave on purpose. Tests that need
 * files make them in a temporary folder of their own.
 */
#include "rom_console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <streambuf>

#include "tests/support/console_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Bytes;
using test_support::TempDir;

// The last value is the chip size both files must have, kept at 16 bytes so that the test files
// stay tiny.
constexpr console::PairPrompts kPrompts{"A?  ", "B?  ", 16};

struct Outcome {
  int code;
  std::string out;
};

// A stop inside the body shows up here as the returned code, so statements after the stopping call
// are not reached. Prompts and messages share one stream, and out therefore also proves their
// order.
Outcome run(const std::string& input, const std::function<void(console::Console&)>& body) {
  std::istringstream in(input);
  std::ostringstream out;
  int code = console::run_dialogue(in, out, body);
  return {code, out.str()};
}

TEST(AskLine, TakesTheLineWithoutItsEnd) {
  struct Case {
    std::string input;
    std::string answer;
  };
  // Only the line end is dropped: inner, leading and trailing spaces stay, and a last line needs
  // no end at all. The final case puts kMaxAnswer + 1 bytes before the newline and is still
  // accepted, because the carriage return does not count towards the answer.
  const Case cases[] = {
      {"name.bin\n", "name.bin"},
      {"  spaced  name \n", "  spaced  name "},
      {"dos.bin\r\n", "dos.bin"},
      {"last line without end", "last line without end"},
      {"\n", ""},
      {std::string(4000, 'x') + "\n", std::string(4000, 'x')},
      {std::string(console::kMaxAnswer, 'x') + "\r\n", std::string(console::kMaxAnswer, 'x')},
  };
  for (const Case& c : cases) {
    std::string got;
    Outcome r = run(c.input, [&](console::Console& con) { got = console::ask_line(con, "Q:  "); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Q:  ");
    EXPECT_EQ(got, c.answer);
  }
}

// Standard input that never ends a line (as /dev/zero): refused once past the bound, having
// taken no more of it than that.
TEST(AskLine, ALineLongerThanTheBoundStopsWithCode4InBoundedMemory) {
  struct Endless : std::streambuf {
    // The get area is one byte long, so each byte consumed needs a new call and given counts
    // exactly what the reader took. The byte is never a newline, so only the reader's own bound
    // can end the line.
    int_type underflow() override {
      ++given;
      setg(&byte, &byte, &byte + 1);
      return traits_type::to_int_type(byte);
    }
    char byte = '\0';
    std::size_t given = 0;
  };
  Endless endless;
  std::istream in(&endless);
  std::ostringstream out;
  int code = console::run_dialogue(in, out, [](console::Console& con) {
    console::ask_line(con, "Q:  ");
    ADD_FAILURE() << "went on after the line";
  });
  EXPECT_EQ(code, console::kExitEndOfInput);
  EXPECT_EQ(out.str(),
            "Q:  \nNo answer: a line of standard input is longer than 4096 bytes.  "
            "Exiting...\n");
  // The slack of 2 covers the carriage return that the longest accepted answer may carry and the
  // one byte more that shows the line is too long.
  EXPECT_LE(endless.given, console::kMaxAnswer + 2);

  // The smallest refused answer: one byte over the bound, with an ordinary line end. With the
  // longest accepted case in the test above, it pins the limit from both sides.
  Outcome one_more = run(std::string(console::kMaxAnswer + 1, 'x') + "\n",
                         [](console::Console& con) { console::ask_line(con, "Q:  "); });
  EXPECT_EQ(one_more.code, console::kExitEndOfInput);
}

// No input at all differs from an empty line: "\n" gives an empty answer and goes on, while an
// exhausted stream stops the dialogue.
TEST(AskLine, EndOfInputStopsWithCode4) {
  Outcome r = run("", [](console::Console& con) {
    console::ask_line(con, "Q:  ");
    ADD_FAILURE() << "went on after the end of input";
  });
  EXPECT_EQ(r.code, console::kExitEndOfInput);
  EXPECT_EQ(r.out, "Q:  " + test_support::kEndOfInput);
}

TEST(InputPair, BothFoundWithTheChipSizeGoesOn) {
  TempDir dir;
  std::string a = dir.write("a.bin", Bytes(16, 1));
  std::string b = dir.write("b.bin", Bytes(16, 2));
  console::PairNames names;
  Outcome r = run(a + "\n" + b + "\n",
                  [&](console::Console& con) { names = console::ask_input_pair(con, kPrompts); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "A?  B?  ");
  EXPECT_EQ(names.a, a);
  EXPECT_EQ(names.b, b);
}

// A second answer is waiting in the input, yet only the first prompt appears in the output, so A
// is looked up before B is asked for.
TEST(InputPair, EmptyAnswerCannotBeLocatedAndBIsNeverAsked) {
  Outcome r =
      run("\nnever.bin\n", [](console::Console& con) { console::ask_input_pair(con, kPrompts); });
  EXPECT_EQ(r.code, console::kExitPairNotFound);
  EXPECT_EQ(r.out, "A?  " + test_support::not_found(""));
}

TEST(InputPair, MissingBNamesItAsTyped) {
  TempDir dir;
  std::string a = dir.write("a.bin", Bytes(16, 1));
  Outcome r = run(a + "\n./missing b.bin\n",
                  [](console::Console& con) { console::ask_input_pair(con, kPrompts); });
  EXPECT_EQ(r.code, console::kExitPairNotFound);
  EXPECT_EQ(r.out, "A?  B?  " + test_support::not_found("./missing b.bin"));
}

// Two files of equal size are not enough: {32, 32} fails as {16, 15} does, since each must have
// exactly 16 bytes. Both prompts are in the expected text, so sizes are judged only after B has
// been named.
TEST(InputPair, WrongSizesAreDamaged) {
  struct Case {
    std::size_t a, b;
  };
  for (Case c : {Case{15, 15}, {32, 32}, {16, 15}, {0, 16}}) {
    TempDir dir;
    std::string a = dir.write("a", Bytes(c.a, 1));
    std::string b = dir.write("b", Bytes(c.b, 2));
    Outcome r = run(a + "\n" + b + "\n",
                    [](console::Console& con) { console::ask_input_pair(con, kPrompts); });
    EXPECT_EQ(r.code, console::kExitPairDamaged) << c.a << " " << c.b;
    EXPECT_EQ(r.out, "A?  B?  " + test_support::kDamaged);
  }
}

TEST(ReadInput, AFolderStopsWithCode5NamingIt) {
  TempDir dir;
  std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  Outcome r = run("", [&](console::Console& con) { console::read_input(con, folder, 24); });
  EXPECT_EQ(r.code, console::kExitCannotRead);
  EXPECT_EQ(r.out, test_support::cannot_read(folder, EISDIR));
}

// Takes `room` bytes, then fails every write as a full disk does.
struct FillingUp : std::streambuf {
  explicit FillingUp(std::size_t room) : room_(room) {}
  // A write is taken whole or not at all. One that does not fit leaves room_ as it was and sets
  // errno, so that code reporting the failure finds a reason there.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    if (static_cast<std::size_t>(n) > room_) {
      errno = ENOSPC;
      return 0;
    }
    room_ -= static_cast<std::size_t>(n);
    return n;
  }
  // No put area is ever set, so characters written singly arrive here and draw on the same room.
  // The null pointer is harmless because xsputn looks only at the length.
  int_type overflow(int_type c) override {
    return xsputn(nullptr, 1) == 1 ? c : traits_type::eof();
  }
  std::size_t room_;
};

// A message that cannot be written leaves the code of the failure it reports; the dialogues'
// own stream failing at a prompt is a failure of its own (6), CHIP_CHECK's stream of messages
// (standard error) failing is none.
TEST(Stop, AMessageThatCannotBeWrittenKeepsItsCode) {
  struct Case {
    const char* what;
    console::Stream stream;
    std::size_t room;
    bool stops;  // else the body writes and returns
    int code;
  };
  // The prompt "A?  " is 4 bytes, so a room of 4 lets it through and makes the stop message the
  // first write to fail, while a room of 0 fails at the prompt itself.
  const Case cases[] = {
      {"the dialogue's stop message fails", console::Stream::kStandardOutput, 4, true,
       console::kExitPairNotFound},
      {"the dialogue's prompt fails", console::Stream::kStandardOutput, 0, true,
       console::kExitCannotWrite},
      {"a message on standard error fails", console::Stream::kStandardError, 0, true,
       console::kExitPairNotFound},
      {"standard error fails and the run goes on", console::Stream::kStandardError, 0, false,
       console::kExitSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillingUp buffer(c.room);
    std::ostream out(&buffer);
    std::istringstream in;
    int code = console::run_dialogue(
        in, out,
        [&](console::Console& con) {
          con.write("A?  ");
          if (c.stops)
            con.stop(console::kExitPairNotFound, "Cannot locate x\n");
        },
        c.stream);
    EXPECT_EQ(code, c.code);
  }
}

// Gives each test an empty folder of its own and writes the same 100 bytes to every output, so a
// test need only choose the names and their order.
class WriteOutputs : public ::testing::Test {
 protected:
  Outcome write(const std::vector<std::string>& inputs, const std::vector<std::string>& names) {
    std::vector<files::OutputFile> outputs;
    for (const auto& name : names)
      outputs.push_back({name, content_});
    return run("", [&](console::Console& con) { console::write_outputs(con, inputs, outputs); });
  }

  TempDir dir_;
  Bytes content_ = test_support::pattern(100, 3);
};

TEST_F(WriteOutputs, WritesEveryOutput) {
  Outcome r = write({}, {dir_.file("x"), dir_.file("y")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test_support::read_file(dir_.file("x")), content_);
  EXPECT_EQ(test_support::read_file(dir_.file("y")), content_);
}

TEST_F(WriteOutputs, AnOutputNamingAnInputStopsWithCode7) {
  Bytes old = test_support::filled(16, 0x55);
  std::string input = dir_.write("in.bin", old);
  // Spellings of one file that differ as text: the plain path, one through "." and one that leaves
  // the folder and comes back. Comparing names as strings would miss all but the first.
  std::vector<std::string> spellings = {
      input, dir_.path().string() + "/./in.bin",
      dir_.path().string() + "/../" + dir_.path().filename().string() + "/in.bin"};
#ifdef _WIN32
  // Windows lets only some users make links, Wine none: the link is a spelling where it can.
  std::error_code no_link;
  std::filesystem::create_symlink(input, dir_.file("link"), no_link);
  if (!no_link)
    spellings.push_back(dir_.file("link"));
#else
  std::filesystem::create_symlink(input, dir_.file("link"));
  spellings.push_back(dir_.file("link"));
#endif
  for (const auto& spelled : spellings) {
    // The harmless output is listed first, so its absence afterwards shows that names are checked
    // before anything is written. The input must also survive, since every later spelling uses it
    // again.
    Outcome r = write({input}, {dir_.file("fresh"), spelled});
    EXPECT_EQ(r.code, console::kExitSameFile) << spelled;
    EXPECT_EQ(r.out, test_support::names_input(spelled, input));
    EXPECT_EQ(test_support::read_file(input), old);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("fresh")));
  }
}

// Neither name exists yet, so the clash has to be found from the paths, with no file on disk to
// compare.
TEST_F(WriteOutputs, TwoOutputsNamingOneNewFileStopWithCode7) {
  Outcome r = write({}, {dir_.file("out"), dir_.path().string() + "/./out"});
  EXPECT_EQ(r.code, console::kExitSameFile);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("out")));
}

// The good output comes before the bad one, and the folder must still end up empty: neither the
// first output nor a temporary file may remain when a later one fails.
TEST_F(WriteOutputs, AnOutputInAMissingFolderStopsWithCode6AndWritesNothing) {
  std::string bad = dir_.file("no such folder/out");
  Outcome r = write({}, {dir_.file("first"), bad});
  EXPECT_EQ(r.code, console::kExitCannotWrite);
  EXPECT_EQ(r.out, test_support::cannot_write(bad, ENOENT));
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{});
}

}  // namespace
