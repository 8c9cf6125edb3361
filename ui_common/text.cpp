#include "ui_common/text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace ui {

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Built in one buffer and widened once: the maze editor names a thousand controls at start.
QString numbered(std::string_view kind, int n) {
  std::array<char, 64> text{};
  constexpr std::size_t kIntRoom = 11;  // "-2147483648"
  if (kind.size() > text.size() - kIntRoom)
    return text_of(kind) + QString::number(n);
  char* end = std::copy(kind.begin(), kind.end(), text.data());
  end = std::to_chars(end, text.data() + text.size(), n).ptr;
  return QString::fromLatin1(text.data(), end - text.data());
}

}  // namespace ui
