// Mouse input for window tests, sent through the window as the window system delivers it, so
// Qt's implicit grab and the drag machinery see what a real press, move and release give.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace test_support {

// The centre of `widget` in the coordinates of the window `in` belongs to.
inline QPoint centre_in(QWidget* in, QWidget* widget) {
  return in->window()->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
}

inline void press_on(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mousePress(widget->window()->windowHandle(), button, {}, centre_in(widget, widget));
}

// Moves and releases over `over`; the events go to the window where the press happened.
inline void move_over(QWidget* pressed, QWidget* over) {
  QTest::mouseMove(pressed->window()->windowHandle(), centre_in(pressed, over));
}

inline void release_over(QWidget* pressed, QWidget* over, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseRelease(pressed->window()->windowHandle(), button, {}, centre_in(pressed, over));
}

// A whole drag with the left button: press on `from`, move to `to`, release there.
inline void drag(QWidget* from, QWidget* to) {
  press_on(from);
  move_over(from, to);
  release_over(from, to);
}

}  // namespace test_support
