/*
 * Turns picture files into Qt images: the core's reader gets the text first, and Qt's own loader
 * gets the same bytes only when that yields a null image.
 */
#include "ui_common/xpm.h"

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "level_editor/core/xpm.h"

namespace ui {

QImage image_of(const level::XpmPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_Indexed8);
  if (image.isNull())
    return {};
  QList<QRgb> table;
  table.reserve(static_cast<qsizetype>(picture.colours.size()));
  for (const std::optional<level::Colour>& colour : picture.colours) {
    // Absent colours keep their place in the table, so the pixel bytes still index it correctly.
    table.push_back(colour ? qRgb(colour->red, colour->green, colour->blue) : qRgba(0, 0, 0, 0));
  }
  image.setColorTable(table);
  const std::uint8_t* row = picture.pixels.data();
  // Copied row by row because QImage pads each scan line to 4 bytes: 18 pixels take 20 bytes there
  // but 18 in the source.
  for (int y = 0; y < picture.height; ++y, row += picture.width)
    std::copy(row, row + picture.width, image.scanLine(y));
  return image;
}

QImage read_simple_xpm(QByteArrayView text) {
  std::optional<level::XpmPicture> picture =
      level::read_xpm_text(std::string_view(text.data(), static_cast<std::size_t>(text.size())));
  return picture ? image_of(*picture) : QImage();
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
