#include "ui_common/image.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

// Qt gives every widget it shows an accessibility object, whether or not assistive technology
// listens, and finds its kind by walking the class's ancestry through every factory and plugin
// up to QWidget. For a window of a thousand images that walk was most of the cost; this factory
// answers for the image class at once with the very object Qt would have made for QWidget.
QAccessibleInterface* image_accessible(const QString& class_name, QObject* object) {
  if (class_name != QLatin1StringView(Image::staticMetaObject.className()))
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object));
}

}  // namespace

Image::Image(QWidget* parent) : QWidget(parent) {
  static const bool factory_installed = (QAccessible::installFactory(image_accessible), true);
  (void)factory_installed;
}

Image::~Image() {
  end_drag();
}

void Image::set_picture(const QPixmap& picture) {
  set_picture_unpainted(picture);
  update();
}

void Image::set_picture_unpainted(const QPixmap& picture) {
  picture_ = picture;
}

void Image::set_stretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void Image::set_drag_handlers(DragOverHandler over, DragDropHandler drop) {
  on_drag_over_ = std::move(over);
  on_drag_drop_ = std::move(drop);
}

bool Image::drag_over(QObject* source) {
  bool accept = false;
  if (on_drag_over_ && on_drag_drop_)
    on_drag_over_(this, source, accept);
  return accept;
}

bool Image::drag_drop(QObject* source) {
  if (!drag_over(source))
    return false;
  on_drag_drop_(this, source);
  return true;
}

Image* Image::at_global(const QPoint& global) {
  return qobject_cast<Image*>(QApplication::widgetAt(global));
}

void Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull())
    return;
  QPainter painter(this);
  // No SmoothPixmapTransform: on a high-density screen each picture pixel becomes a sharp block.
  if (stretch_) {
    painter.drawPixmap(rect(), picture_);
    return;
  }
  QSize shown = picture_.deviceIndependentSize().toSize();
  if (shown.width() < width() || shown.height() < height()) {
    painter.fillRect(rect(), palette().window());
  }
  painter.drawPixmap(0, 0, picture_);
}

void Image::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_automatic_) {
    QWidget::mousePressEvent(event);
    return;
  }
  end_drag();  // a drag whose release never came (the grab was taken away)
  dragging_ = true;
  QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
  show_drag_cursor(event->globalPosition().toPoint());
}

void Image::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  show_drag_cursor(event->globalPosition().toPoint());
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  end_drag();
  if (Image* target = at_global(event->globalPosition().toPoint()))
    target->drag_drop(this);
}

void Image::end_drag() {
  if (!dragging_)
    return;
  dragging_ = false;
  QGuiApplication::restoreOverrideCursor();
}

void Image::show_drag_cursor(const QPoint& global) {
  Image* target = at_global(global);
  bool accepted = target != nullptr && target->drag_over(this);
  QGuiApplication::changeOverrideCursor(accepted ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
}

}  // namespace ui
