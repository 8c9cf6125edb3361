#include "ui_common/picture_button.h"

#include <QPainter>
#include <QStyle>

namespace ui {

PictureButton::PictureButton(QWidget* parent, const QPixmap& normal, const QPixmap& disabled,
                             const QString& hint)
    : QPushButton(parent), normal_(normal), disabled_(disabled) {
  setToolTip(hint);
}

void PictureButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);  // the face and frame; there is no caption
  // Drawn here rather than through QIcon, which would smooth the glyph on a high-density screen.
  const QPixmap& shown = glyph();
  QSize size = shown.deviceIndependentSize().toSize();
  QPoint place((width() - size.width()) / 2, (height() - size.height()) / 2);
  if (isDown() || isChecked()) {
    place += QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, nullptr, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, nullptr, this));
  }
  QPainter(this).drawPixmap(place, shown);
}

}  // namespace ui
