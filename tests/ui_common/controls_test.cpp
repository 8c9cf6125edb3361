/*
 * Tests the image, picture button, shape and panel widgets through simulated mouse input, rendered
 * pixels and accessibility queries. The ImageDrag fixture shows a window with five controls and
 * records what the drop handlers are told. Its tests press, move and release in that order, then
 * look at those records and at the override cursor. That cursor belongs to the whole application,
 * so a drag must be ended by its release before the next test starts. The painting tests render a
 * widget into an image and compare single pixels.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "tests/ui_common/mouse.h"
#include "ui_common/image.h"
#include "ui_common/picture_button.h"
#include "ui_common/shape.h"

namespace {

using test_support::drag;

QPixmap solid(QColor colour, int size = 16) {
  QPixmap pixmap(size, size);
  pixmap.fill(colour);
  return pixmap;
}

// A 2 x 2 picture of four colours, so any blending of neighbours shows as a fifth colour.
QPixmap four_colours() {
  QImage image(2, 2, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  image.setPixel(1, 0, qRgb(0, 255, 0));
  image.setPixel(0, 1, qRgb(0, 0, 255));
  image.setPixel(1, 1, qRgb(255, 255, 0));
  return QPixmap::fromImage(image);
}

// Renders at `ratio` device pixels to one widget unit. Setting the ratio on the image makes the
// painter work in widget units, so a 2 x 2 widget at ratio 3 fills 6 x 6 pixels.
QImage render(QWidget& widget, qreal ratio = 1) {
  QSize pixels = widget.size() * ratio;
  QImage image(pixels, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  // A pixel that rendering leaves untouched stays magenta, a colour that none of the test pictures
  // use, and so shows up in a comparison.
  image.fill(Qt::magenta);
  widget.render(&image);
  return image;
}

// The arguments of one drop handler call: `sender` is the image dropped on, `source` the one the
// drag began on.
struct Drop {
  QObject* sender;
  QObject* source;
};

// A window with the kinds of control a drag can start on or end over.
class ImageDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(200, 40);
    source_ = place(new ui::Image(&window_), 0);
    source_->set_drag_automatic(true);
    target_ = place(new ui::Image(&window_), 1);
    target_->set_drag_automatic(true);
    // A drop needs consent: the first handler is asked and sets `accept`, the second is told of
    // the drop itself.
    target_->set_drag_handlers([](QObject*, QObject*, bool& accept) { accept = true; },
                               [this](QObject* s, QObject* src) {
                                 drops_.push_back({s, src});
                               });
    refusing_ = place(new ui::Image(&window_), 2);
    // Leaves `accept` as it came, so this image refuses by default. Its drop handler still
    // records, so a drop that goes through regardless would be seen.
    refusing_->set_drag_handlers([this](QObject*, QObject*, bool&) { ++refusals_; },
                                 [this](QObject* s, QObject* src) {
                                   drops_.push_back({s, src});
                                 });
    plain_ = place(new QWidget(&window_), 3);
    // Gets no call to set_drag_automatic, so it tests that automatic drag is off unless asked for.
    manual_ = place(new ui::Image(&window_), 4);
    // Shown only after the controls are placed, because a child added to a visible window stays
    // hidden until it is shown itself.
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  template <class W>
  W* place(W* widget, int slot) {
    // Slots are 24 pixels apart and 16 wide, which leaves 8 pixels of bare window between
    // neighbours. Slot 4 covers x 104 to 119, well inside the window's 200.
    widget->setGeometry(8 + 24 * slot, 8, 16, 16);
    return widget;
  }

  QWidget window_;
  // The controls are children of window_, which deletes them; these pointers only refer to them.
  ui::Image* source_ = nullptr;
  ui::Image* target_ = nullptr;
  ui::Image* refusing_ = nullptr;
  QWidget* plain_ = nullptr;
  ui::Image* manual_ = nullptr;
  std::vector<Drop> drops_;
  int refusals_ = 0;
};

TEST_F(ImageDrag, DropsOnlyWhereTheTargetAccepts) {
  struct Case {
    const char* what;
    QWidget* from;
    QWidget* to;
    bool dropped;
  };
  const Case cases[] = {
      {"onto an image that accepts", source_, target_, true},
      {"press and release on one image", target_, target_, true},
      {"onto an image that refuses", source_, refusing_, false},
      {"onto a control that is no image", source_, plain_, false},
      {"onto the window itself", source_, &window_, false},
      {"from an image without automatic drag", manual_, target_, false},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so drops of the case before must not be counted again.
    drops_.clear();
    drag(c.from, c.to);
    ASSERT_EQ(drops_.size(), c.dropped ? 1u : 0u) << c.what;
    if (c.dropped) {
      EXPECT_EQ(drops_[0].sender, c.to) << c.what;
      EXPECT_EQ(drops_[0].source, c.from) << c.what;
    }
  }
  // Without this, an image that was never consulted would also pass the case where nothing is
  // dropped.
  EXPECT_GT(refusals_, 0) << "the refusing image was asked";
}

TEST_F(ImageDrag, OnlyTheLeftButtonDrags) {
  test_support::press_on(source_, Qt::RightButton);
  test_support::move_over(source_, target_);
  test_support::release_over(source_, target_, Qt::RightButton);
  EXPECT_TRUE(drops_.empty());
  // A left press sets the override cursor at once, so its absence shows that the right button did
  // not start a drag.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ImageDrag, CursorTellsWhetherADropWouldBeTaken) {
  test_support::press_on(source_);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "a press starts the drag at once";
  // The pointer is still over source_, which has no handler that accepts, so even the starting
  // image counts as a place that refuses.
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
  test_support::move_over(source_, target_);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragCopyCursor);
  test_support::move_over(source_, refusing_);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
  test_support::release_over(source_, refusing_);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the release ends the drag";
  EXPECT_TRUE(drops_.empty());
}

TEST(ImagePicture, AssigningSharesThePixels) {
  QWidget window;
  ui::Image a(&window);
  ui::Image b(&window);
  a.set_picture(solid(Qt::red));
  b.set_picture(a.picture());
  // Copies of a pixmap have the same cache key as long as they share their data. Equal keys
  // therefore prove sharing, where equal pixels would also pass for a deep copy.
  EXPECT_EQ(b.picture().cacheKey(), a.picture().cacheKey());
}

TEST(ImagePicture, PaintsBackgroundPictureOrStretchedPictureUnsmoothed) {
  ui::Image image(nullptr);
  image.resize(4, 4);
  // Taken from the palette, so that the test does not depend on the colours of the style in use.
  QRgb background = image.palette().window().color().rgb();

  QImage empty = render(image);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(empty.pixel(x, y), background) << "no picture";
  }

  // At its own size in the top left corner, the rest background.
  image.set_picture(four_colours());
  QImage plain = render(image);
  QImage colours = four_colours().toImage();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      QRgb expected = x < 2 && y < 2 ? colours.pixel(x, y) : background;
      EXPECT_EQ(plain.pixel(x, y), expected) << x << "," << y;
    }
  }

  // Stretched to 6 x 6: blocks of 3 x 3, no blended colour anywhere.
  image.resize(6, 6);
  image.set_stretch(true);
  QImage stretched = render(image);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Integer division maps a block to its picture pixel: (4, 2) must show picture pixel (1, 0).
      EXPECT_EQ(stretched.pixel(x, y), colours.pixel(x / 3, y / 3)) << x << "," << y;
    }
  }
}

TEST(ImagePicture, WholeFactorScreenScalingKeepsPixelsSharp) {
  ui::Image image(nullptr);
  image.resize(2, 2);
  image.set_picture(four_colours());
  QImage colours = four_colours().toImage();
  for (int ratio : {2, 3}) {
    // The widget stays 2 x 2 units and set_stretch is not called; only the device pixels multiply.
    // At ratio 3, device pixel (5, 1) must show picture pixel (1, 0).
    QImage shown = render(image, ratio);
    ASSERT_EQ(shown.width(), 2 * ratio);
    for (int y = 0; y < 2 * ratio; ++y) {
      for (int x = 0; x < 2 * ratio; ++x) {
        EXPECT_EQ(shown.pixel(x, y), colours.pixel(x / ratio, y / ratio))
            << "factor " << ratio << " at " << x << "," << y;
      }
    }
  }
}

// Assistive technology sees an image exactly as it would see a plain widget in its place.
TEST(ImageAccessibility, AnImageIsDescribedAsAPlainWidgetIs) {
  QWidget window;
  window.resize(64, 32);
  ui::Image image(&window);
  image.setGeometry(0, 0, 16, 16);
  image.setToolTip("Door");
  image.set_picture(solid(Qt::red));
  QWidget plain(&window);
  plain.setGeometry(16, 0, 16, 16);
  plain.setToolTip("Door");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QAccessibleInterface* of_image = QAccessible::queryAccessibleInterface(&image);
  QAccessibleInterface* of_plain = QAccessible::queryAccessibleInterface(&plain);
  ASSERT_NE(of_image, nullptr);
  ASSERT_NE(of_plain, nullptr);
  EXPECT_EQ(of_image->object(), &image);
  // A second query must return the same pointer, not a new interface for the same widget.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&image), of_image) << "one object per image";
  EXPECT_TRUE(of_image->isValid());
  // Compared with the plain widget instead of a fixed role, so the test follows whatever Qt
  // reports for such a widget.
  EXPECT_EQ(of_image->role(), of_plain->role());
  EXPECT_EQ(of_image->text(QAccessible::Description), "Door");
  for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Help}) {
    EXPECT_EQ(of_image->text(kind), of_plain->text(kind)) << kind;
  }
  EXPECT_EQ(of_image->state().invisible, of_plain->state().invisible);
  EXPECT_EQ(of_image->state().focusable, of_plain->state().focusable);
  EXPECT_EQ(of_image->rect().size(), QSize(16, 16));
  ASSERT_NE(of_image->parent(), nullptr);
  EXPECT_EQ(of_image->parent()->object(), &window);
  // indexOfChild gives -1 for an interface that is not among the children, so this checks the link
  // from parent to child as well.
  EXPECT_GE(of_image->parent()->indexOfChild(of_image), 0) << "the window lists the image";
}

TEST(PictureButton, ShowsTheGlyphOfItsStateAndItsHint) {
  QPixmap normal = solid(Qt::red);
  QPixmap disabled = solid(Qt::gray);
  ui::PictureButton button(nullptr, normal, disabled, "Load");
  button.resize(32, 32);
  EXPECT_EQ(button.toolTip(), "Load");
  EXPECT_TRUE(button.text().isEmpty());
  struct Case {
    bool enabled;
    QColor glyph;
  };
  for (Case c : {Case{true, Qt::red}, Case{false, Qt::gray}}) {
    // One button goes through both states, so the second pass also shows that it changes its glyph
    // after it was first drawn.
    button.setEnabled(c.enabled);
    QImage shown = render(button);
    // The 16 x 16 glyph sits in the middle of the 32 x 32 face.
    EXPECT_EQ(shown.pixel(8, 8), c.glyph.rgb()) << c.enabled;
    // The margin is (32 - 16) / 2 = 8, so the glyph covers 8 to 23 both ways. These two points are
    // its opposite corners, and x = 4 lies outside it.
    EXPECT_EQ(shown.pixel(23, 23), c.glyph.rgb()) << c.enabled;
    EXPECT_NE(shown.pixel(4, 16), c.glyph.rgb()) << "the face shows around the glyph";
  }
}

TEST(Shapes, ShapeIsFilledAndPanelHasItsBevels) {
  ui::Shape shape(nullptr, Qt::black);
  shape.resize(10, 4);
  QImage filled = render(shape);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(filled.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
  }

  ui::Panel panel(nullptr, Qt::white);
  panel.resize(10, 10);
  QImage bevelled = render(panel);
  QRgb light = panel.palette().color(QPalette::Light).rgb();
  QRgb dark = panel.palette().color(QPalette::Dark).rgb();
  // Two frames, each one pixel wide, are read at their top left and bottom right corners. The
  // outer is dark then light, the inner light then dark, and a swap of either pair would turn that
  // bevel round.
  EXPECT_EQ(bevelled.pixel(0, 0), dark) << "outer edge lowered";
  EXPECT_EQ(bevelled.pixel(9, 9), light);
  EXPECT_EQ(bevelled.pixel(1, 1), light) << "inner edge raised";
  EXPECT_EQ(bevelled.pixel(8, 8), dark);
  EXPECT_EQ(bevelled.pixel(5, 5), qRgb(255, 255, 255)) << "its own colour inside";
}

}  // namespace
