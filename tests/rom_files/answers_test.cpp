/*
 * Feeds bytes through AnswerBuf's read callback and checks the text that an istream gets out. The
 * table pairs stored bytes with the UTF-8 expected, and each case runs at several piece sizes, so
 * the result may not depend on where a read ends.
 */
#include "rom_files/answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <string>

namespace {

using Source = files::AnswerBuf::Source;

// Everything a dialogue would read, the source giving at most `piece` bytes a read, so marks,
// characters and surrogate pairs come split across reads too.
std::string read_all(Source source, const std::string& bytes, std::size_t piece) {
  std::size_t at = 0;
  files::AnswerBuf buffer(source, [&](std::span<std::uint8_t> into) {
    // At the end of the bytes this is 0, the only sign of the end that the buffer gets;
    // into.size() keeps the copy within the span.
    const std::size_t n = std::min({piece, into.size(), bytes.size() - at});
    std::memcpy(into.data(), bytes.data() + at, n);
    at += n;
    return n;
  });
  std::istream in(&buffer);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-16 in either byte order from UTF-16 code units.
std::string utf16(std::u16string_view units, bool big = false) {
  std::string bytes;
  for (char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    // U+1F600 is the units D83D DE00, so little-endian gives 3D D8 00 DE. No mark is added: the
    // cases that need one put it in front.
    bytes += big ? high : low;
    bytes += big ? low : high;
  }
  return bytes;
}

TEST(Answers, ComeAsUtf8WhateverFormTheyWereSavedIn) {
  struct Case {
    const char* what;
    Source source;
    std::string bytes;
    std::string read;
  };
  const std::string names = "é 日本.lvl\r\n\xF0\x9F\x98\x80.lvl\n";
  const std::u16string units = u"é 日本.lvl\r\n\U0001F600.lvl\n";
  // Only piped bytes carry a mark; console input is taken as little-endian UTF-16 without one. A
  // surrogate without its partner reads as EF BF BD (U+FFFD), while an odd last byte is dropped.
  const Case cases[] = {
      {"plain bytes", Source::kBytes, names, names},
      {"a UTF-8 mark", Source::kBytes, "\xEF\xBB\xBF" + names, names},
      {"UTF-16 little-endian", Source::kBytes, "\xFF\xFE" + utf16(units), names},
      {"UTF-16 big-endian", Source::kBytes, "\xFE\xFF" + utf16(units, true), names},
      {"a mark only at the start", Source::kBytes, "a\n\xEF\xBB\xBF", "a\n\xEF\xBB\xBF"},
      {"the start of a mark and the end", Source::kBytes, "\xEF\xBB", "\xEF\xBB"},
      {"a byte like a mark's", Source::kBytes, "\xFFx\n", "\xFFx\n"},
      {"Ctrl+Z piped is a byte", Source::kBytes, "\x1A\n", "\x1A\n"},
      {"nothing", Source::kBytes, "", ""},
      {"a lone surrogate", Source::kBytes, "\xFF\xFE" + utf16(u"a\xD83D\n"), "a\xEF\xBF\xBD\n"},
      {"half a character at the end", Source::kBytes, "\xFF\xFE" + utf16(u"ab") + "c", "ab"},
      {"typed at a console", Source::kConsole, utf16(units), names},
      {"Ctrl+Z first on a line ends it", Source::kConsole, utf16(u"a\r\n\x1A\r\nb\r\n"), "a\r\n"},
      {"Ctrl+Z alone", Source::kConsole, utf16(u"\x1A\r\n"), ""},
      {"Ctrl+Z within a line is a character", Source::kConsole, utf16(u"a\x1A\r\n"), "a\x1A\r\n"},
  };
  for (const Case& c : cases) {
    // 1 splits every unit, 3 falls out of step with units of two bytes, and 4096 is longer than
    // any case.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
      EXPECT_EQ(read_all(c.source, c.bytes, piece), c.read) << c.what << ", " << piece;
  }
}

}  // namespace
