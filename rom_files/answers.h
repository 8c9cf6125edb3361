// Answers as a dialogue reads them and text as the console programs write it, on every system.
//
// On a Windows console, typed answers are read as the console gives them (UTF-16, whatever the
// code page), and Ctrl+Z at the start of a line is the end of input, as Ctrl+D is on Linux;
// text written there is given to the console as UTF-16, so every name shows as typed. Answers
// piped or redirected on Windows may start with a UTF-8 mark, which is skipped (Notepad writes
// one), or be UTF-16 with its mark, which is read as such (PowerShell writes them so). On
// other systems, and for text that is not going to a console, the streams are the standard
// ones, unchanged: the dialogues are byte for byte what they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <streambuf>
#include <string>

namespace files {

// Standard input for a dialogue's answers.
std::istream& answers_in();
// Standard output for a dialogue's transcript, and standard error, for text.
std::ostream& text_out();
std::ostream& text_err();

// Answer bytes as UTF-8, whatever form they came in. kBytes: a UTF-8 mark at the start is
// skipped, a UTF-16 mark (either byte order) makes the rest UTF-16, anything else passes
// unchanged. kConsole: UTF-16 in this machine's order, as a console gives it, and a line that
// starts with Ctrl+Z (0x1A) ends the input.
class AnswerBuf : public std::streambuf {
 public:
  enum class Source { kBytes, kConsole };
  // Reads what is there into the span: how many bytes, 0 at the end.
  using Read = std::function<std::size_t(std::span<std::uint8_t>)>;
  AnswerBuf(Source source, Read read) : source_(source), read_(std::move(read)) {}

 protected:
  int_type underflow() override;

 private:
  enum class Form { kUndecided, kUtf8, kUtf16Little, kUtf16Big };
  void decide_form();
  void decode_utf16();
  void put_code_point(char32_t c);

  Source source_;
  Read read_;
  Form form_ = Form::kUndecided;
  std::string raw_;      // bytes read and not yet decoded
  std::string decoded_;  // UTF-8 for the reader
  std::string buffer_;   // what the reader is given now
  char16_t high_ = 0;    // a UTF-16 high surrogate waiting for its partner
  bool line_start_ = true;
  bool ended_ = false;
};

}  // namespace files
