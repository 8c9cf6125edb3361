/*
 * Paints widgets edge to edge in one colour, the second kind with two nested bevels in the
 * palette's light and dark.
 */
#include "ui_common/shape.h"

#include <QPainter>

namespace ui {

namespace {

// Light above and left, dark below and right: a raised edge; swapped, a lowered one.
void draw_bevel(QPainter& painter, QRect r, QColor top_left, QColor bottom_right) {
  painter.setPen(top_left);
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  // Drawn second, so this colour takes the top-right and bottom-left corner pixels that both pairs
  // of lines share.
  painter.setPen(bottom_right);
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

Shape::Shape(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
  // Qt then skips erasing the background, so paintEvent must fill every pixel.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), colour_);
}

Panel::Panel(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
  QColor light = palette().color(QPalette::Light);
  QColor dark = palette().color(QPalette::Dark);
  draw_bevel(painter, rect(), dark, light);
  // One pixel further in: a 100 x 50 panel gets this edge from (1, 1) to (98, 48).
  draw_bevel(painter, rect().adjusted(1, 1, -1, -1), light, dark);
}

}  // namespace ui
