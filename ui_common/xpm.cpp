#include "ui_common/xpm.h"

#include <QFile>
#include <array>
#include <optional>
#include <vector>

namespace ui {

namespace {

// The quoted strings of the text, in order; a string without its closing quote ends the text.
std::vector<QByteArrayView> quoted_strings(QByteArrayView text) {
  std::vector<QByteArrayView> strings;
  qsizetype at = 0;
  while (true) {
    qsizetype open = text.indexOf('"', at);
    if (open < 0)
      break;
    qsizetype close = text.indexOf('"', open + 1);
    if (close < 0)
      break;
    strings.push_back(text.sliced(open + 1, close - open - 1));
    at = close + 1;
  }
  return strings;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return std::nullopt;
}

// Exactly four decimal numbers of at most five digits, separated by spaces.
std::optional<std::array<int, 4>> four_numbers(QByteArrayView line) {
  std::array<int, 4> numbers{};
  std::size_t count = 0;
  qsizetype at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    if (count == numbers.size())
      return std::nullopt;
    int value = 0;
    int digits = 0;
    for (; at < line.size() && line[at] != ' '; ++at) {
      if (line[at] < '0' || line[at] > '9' || ++digits > 5)
        return std::nullopt;
      value = value * 10 + (line[at] - '0');
    }
    numbers[count++] = value;
  }
  if (count != numbers.size())
    return std::nullopt;
  return numbers;
}

// "#RRGGBB" as an opaque colour, "None" as transparent.
std::optional<QRgb> colour_of(QByteArrayView text) {
  if (text == QByteArrayView("None"))
    return qRgba(0, 0, 0, 0);
  if (text.size() != 7 || text[0] != '#')
    return std::nullopt;
  int channels[3];
  for (int i = 0; i < 3; ++i) {
    auto high = hex_digit(text[1 + 2 * i]);
    auto low = hex_digit(text[2 + 2 * i]);
    if (!high || !low)
      return std::nullopt;
    channels[i] = *high * 16 + *low;
  }
  return qRgb(channels[0], channels[1], channels[2]);
}

}  // namespace

QImage read_simple_xpm(QByteArrayView text) {
  std::vector<QByteArrayView> strings = quoted_strings(text);
  if (strings.empty())
    return {};
  std::optional<std::array<int, 4>> values = four_numbers(strings[0]);
  if (!values)
    return {};
  auto [width, height, colours, per_pixel] = *values;
  if (per_pixel != 1)
    return {};
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
    return {};
  if (colours <= 0 || colours > 256)
    return {};
  if (strings.size() != static_cast<std::size_t>(1 + colours + height))
    return {};

  // "<char> c <colour>", exactly.
  std::array<int, 256> index_of;
  index_of.fill(-1);
  QList<QRgb> table;
  for (int i = 0; i < colours; ++i) {
    QByteArrayView line = strings[static_cast<std::size_t>(1 + i)];
    if (line.size() < 4 || line[1] != ' ' || line[2] != 'c' || line[3] != ' ')
      return {};
    auto key = static_cast<unsigned char>(line[0]);
    std::optional<QRgb> colour = colour_of(line.sliced(4));
    if (!colour || index_of[key] >= 0)
      return {};
    index_of[key] = i;
    table.push_back(*colour);
  }

  QImage image(width, height, QImage::Format_Indexed8);
  if (image.isNull())
    return {};
  image.setColorTable(table);
  for (int y = 0; y < height; ++y) {
    QByteArrayView row = strings[static_cast<std::size_t>(1 + colours + y)];
    if (row.size() != width)
      return {};
    uchar* pixels = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      int index = index_of[static_cast<unsigned char>(row[x])];
      if (index < 0)
        return {};
      pixels[x] = static_cast<uchar>(index);
    }
  }
  return image;
}

QPixmap load_picture(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray text = file.readAll();
  QImage image = read_simple_xpm(text);
  if (image.isNull())
    image = QImage::fromData(text);
  return QPixmap::fromImage(image);
}

}  // namespace ui
