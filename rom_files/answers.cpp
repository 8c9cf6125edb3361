/*
 * A stream buffer that hands out UTF-8 whatever form its input has. Each refill collects raw
 * bytes, settles their form once, decodes what is complete and moves the result to the buffer
 * being read from. Bytes that cannot be decoded yet, and a high surrogate without its partner,
 * stay in the members for the next read. Bytes taken as UTF-8 pass through unchecked.
 */
#include "rom_files/answers.h"

#include <algorithm>

namespace files {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kEndOfFile = '\x1A';  // Ctrl+Z

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Appends the code point as one to four UTF-8 bytes: U+20AC takes the third branch and gives E2 82
// AC.
void AnswerBuf::put_code_point(char32_t c) {
  if (c < 0x80) {
    decoded_ += static_cast<char>(c);
  } else if (c < 0x800) {
    decoded_ += static_cast<char>(0xC0 | (c >> 6));
    decoded_ += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    decoded_ += static_cast<char>(0xE0 | (c >> 12));
    decoded_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    decoded_ += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    decoded_ += static_cast<char>(0xF0 | (c >> 18));
    decoded_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    decoded_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    decoded_ += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Waits for as many bytes as a mark could have before it decides.
void AnswerBuf::decide_form() {
  if (source_ == Source::kConsole) {
    form_ = Form::kUtf16Little;
    return;
  }
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF", kLittle = "\xFF\xFE", kBig = "\xFE\xFF";
  if (starts_with(raw_, kUtf8Mark)) {
    raw_.erase(0, kUtf8Mark.size());
    form_ = Form::kUtf8;
    return;
  }
  if (starts_with(raw_, kLittle) || starts_with(raw_, kBig)) {
    form_ = raw_[0] == '\xFF' ? Form::kUtf16Little : Form::kUtf16Big;
    raw_.erase(0, 2);
    return;
  }
  for (std::string_view mark : {kUtf8Mark, kLittle, kBig}) {
    // After a lone FF the form stays open until the next read; if the input ends there, the byte
    // is taken as UTF-8.
    if (!ended_ && raw_.size() < mark.size() && mark.starts_with(raw_))
      return;  // the start of a mark, or nothing yet
  }
  form_ = Form::kUtf8;
}

// Takes whole two-byte units only; an odd last byte stays in raw_ until its other half is read.
void AnswerBuf::decode_utf16() {
  std::size_t at = 0;
  for (; at + 1 < raw_.size(); at += 2) {
    const auto first = static_cast<std::uint8_t>(raw_[at]);
    const auto second = static_cast<std::uint8_t>(raw_[at + 1]);
    const char16_t unit =
        form_ == Form::kUtf16Big ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    if (high_ != 0) {
      const char16_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        put_code_point(0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // The high surrogate had no partner; the current unit is still handled below in its own
      // right.
      put_code_point(kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      put_code_point(kReplacement);
    } else {
      put_code_point(unit);
    }
  }
  raw_.erase(0, at);
}

AnswerBuf::int_type AnswerBuf::underflow() {
  // Repeats because a read may yield no complete character, and returning with nothing decoded
  // would mean the end of input.
  while (decoded_.empty() && !(ended_ && raw_.empty())) {
    if (!ended_) {
      std::uint8_t buffer[4096];
      const std::size_t got = read_(buffer);
      if (got == 0)
        ended_ = true;
      raw_.append(reinterpret_cast<const char*>(buffer), got);
    }
    if (form_ == Form::kUndecided)
      decide_form();
    if (form_ == Form::kUndecided)
      continue;
    if (form_ == Form::kUtf8) {
      decoded_ = std::move(raw_);
      raw_.clear();
    } else {
      decode_utf16();
      if (ended_)
        raw_.clear();  // an odd byte at the very end is half a character
    }
    if (ended_ && high_ != 0) {
      high_ = 0;
      put_code_point(kReplacement);
    }
  }
  if (source_ == Source::kConsole) {
    // Ctrl+Z first on a line: the end of input, whatever follows it on that line.
    for (std::size_t i = 0; i < decoded_.size(); ++i) {
      // line_start_ lasts from one refill to the next. Text before the Ctrl+Z is still delivered,
      // and the following call reports the end without reading again.
      if (line_start_ && decoded_[i] == kEndOfFile) {
        decoded_.resize(i);
        ended_ = true;
        raw_.clear();
        break;
      }
      line_start_ = decoded_[i] == '\n';
    }
  }
  if (decoded_.empty())
    return traits_type::eof();
  buffer_ = std::move(decoded_);
  decoded_.clear();
  // The get area points into buffer_, so it is set only after the move and buffer_ stays untouched
  // until the next refill.
  setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
  return traits_type::to_int_type(buffer_[0]);
}

}  // namespace files
