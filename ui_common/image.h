// The image control of both windows: a picture, optional automatic dragging, and drop handlers.
//
// Light on purpose: a window holds a thousand of them. It paints a shared QPixmap (assigning a
// picture shares its pixels, never copies them) and has no layout or child of its own. It
// never claims to be opaque: Qt leaves opaque controls out when their parent repaints an area,
// and a change of a thousand pictures is cheap only as one repaint of their parent's area.
//
// Dragging stays inside the process. A left press on a control in automatic drag mode starts a
// drag at once; the press's implicit mouse grab brings every later move and the release back to
// that control, which looks up the control under the pointer. A drop happens only on an Image
// whose drag-over handler accepts the source; over anything else it is refused and nothing
// changes.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace ui {

class Image : public QWidget {
  Q_OBJECT

 public:
  // sender: the control under the pointer; source: the dragged control. Set accept to allow a
  // drop; it starts out false.
  using DragOverHandler = std::function<void(QObject* sender, QObject* source, bool& accept)>;
  using DragDropHandler = std::function<void(QObject* sender, QObject* source)>;

  explicit Image(QWidget* parent);
  ~Image() override;

  const QPixmap& picture() const { return picture_; }
  // A null picture shows the window's background.
  void set_picture(const QPixmap& picture);
  // The same without asking for this control's repaint, for changing many images at once: the
  // caller then repaints their whole area in one go, which costs Qt far less than a repaint
  // of each.
  void set_picture_unpainted(const QPixmap& picture);

  // Draws the picture scaled to the whole control, without smoothing; otherwise at its own size
  // in the top left corner.
  void set_stretch(bool stretch);

  void set_drag_automatic(bool automatic) { drag_automatic_ = automatic; }
  bool drag_automatic() const { return drag_automatic_; }

  void set_drag_handlers(DragOverHandler over, DragDropHandler drop);

  // What the drag machinery asks of a control under the pointer: whether it takes a drop of
  // `source` (false without handlers), and the drop itself, which runs only when accepted.
  bool drag_over(QObject* source);
  bool drag_drop(QObject* source);

  // The image under a point in global screen coordinates, or none.
  static Image* at_global(const QPoint& global);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void end_drag();
  void show_drag_cursor(const QPoint& global);

  QPixmap picture_;
  DragOverHandler on_drag_over_;
  DragDropHandler on_drag_drop_;
  bool stretch_ = false;
  bool drag_automatic_ = false;
  bool dragging_ = false;
};

}  // namespace ui
