// A push button that shows a glyph instead of a caption: the normal glyph while enabled, the
// disabled one otherwise, with a hint as its tooltip.
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace ui {

class PictureButton : public QPushButton {
  Q_OBJECT

 public:
  PictureButton(QWidget* parent, const QPixmap& normal, const QPixmap& disabled,
                const QString& hint);

  const QPixmap& glyph() const { return isEnabled() ? normal_ : disabled_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap normal_;
  QPixmap disabled_;
};

}  // namespace ui
