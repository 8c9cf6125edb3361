/*
 * Scales square pixel art to an icon by copying whole pixels, never blending them.
 */
#include "ui_common/icon.h"

namespace ui {

QImage icon_of(const QImage& art, int size) {
  if (art.isNull() || art.width() != art.height() || size < 1)
    return {};
  const QImage source = art.convertToFormat(QImage::Format_ARGB32);
  const int side = source.width();
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  if (size < side) {
    for (int y = 0; y < size; ++y) {
      // Centres in integers: from 16 pixels to 4, x = 0 reads column 1 * 16 / 8 = 2 and x = 3
      // reads column 14.
      for (int x = 0; x < size; ++x)
        icon.setPixel(
            x, y, source.pixel((2 * x + 1) * side / (2 * size), (2 * y + 1) * side / (2 * size)));
    }
    return icon;
  }
  // Art of 16 in a size of 40 gives factor 2 and margin 4.
  const int factor = size / side;
  const int margin = (size - factor * side) / 2;
  for (int y = 0; y < factor * side; ++y) {
    for (int x = 0; x < factor * side; ++x)
      icon.setPixel(margin + x, margin + y, source.pixel(x / factor, y / factor));
  }
  return icon;
}

}  // namespace ui
