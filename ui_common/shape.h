// Two plain painted areas: a filled rectangle, and a panel with a bevelled edge.
#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A rectangle filled and outlined in one colour.
class Shape : public QWidget {
  Q_OBJECT

 public:
  Shape(QWidget* parent, QColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

// A panel in its own colour with a lowered outer and a raised inner bevel, one pixel each.
class Panel : public QWidget {
  Q_OBJECT

 public:
  Panel(QWidget* parent, QColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace ui
