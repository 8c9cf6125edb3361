#include "ui_common/icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <string>

namespace {

// 6 x 6 pixels, each of its own colour, the top left one transparent: where an icon pixel
// came from shows in its colour.
QImage distinct_art() {
  QImage art(6, 6, QImage::Format_ARGB32);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x)
      art.setPixel(x, y, qRgb(10 + 40 * x, 10 + 40 * y, 99));
  }
  art.setPixel(0, 0, qRgba(0, 0, 0, 0));
  return art;
}

TEST(Icon, LargerSizesDrawEachArtPixelAsOneSquareCentredInATransparentMargin) {
  struct Case {
    int size;
    int square;  // the side of each art pixel's square
    int margin;  // transparent rows and columns above and left of the art
  };
  const QImage art = distinct_art();
  for (Case c : {Case{6, 1, 0}, {8, 1, 1}, {12, 2, 0}, {13, 2, 0}, {20, 3, 1}, {29, 4, 2}}) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    QImage icon = ui::icon_of(art, c.size);
    ASSERT_EQ(icon.size(), QSize(c.size, c.size));
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        int ax = (x - c.margin) / c.square;
        int ay = (y - c.margin) / c.square;
        bool inside = x >= c.margin && y >= c.margin && ax < 6 && ay < 6;
        QRgb want = inside ? art.pixel(ax, ay) : qRgba(0, 0, 0, 0);
        ASSERT_EQ(qAlpha(icon.pixel(x, y)), qAlpha(want)) << x << ", " << y;
        if (qAlpha(want)) {
          ASSERT_EQ(icon.pixel(x, y), want) << x << ", " << y;
        }
      }
    }
  }
}

TEST(Icon, SmallerSizesTakeTheArtPixelUnderEachCentre) {
  const QImage art = distinct_art();
  // Three art pixels a side to one icon pixel: the middle one of each three.
  QImage third = ui::icon_of(art, 2);
  ASSERT_EQ(third.size(), QSize(2, 2));
  EXPECT_EQ(third.pixel(0, 0), art.pixel(1, 1));
  EXPECT_EQ(third.pixel(1, 0), art.pixel(4, 1));
  EXPECT_EQ(third.pixel(1, 1), art.pixel(4, 4));
  // Two thirds: the art columns and rows 0, 2, 3 and 5 are kept, never a blend.
  QImage two_thirds = ui::icon_of(art, 4);
  const int kept[] = {0, 2, 3, 5};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      QRgb want = art.pixel(kept[x], kept[y]);
      EXPECT_EQ(qAlpha(two_thirds.pixel(x, y)), qAlpha(want)) << x << ", " << y;
      if (qAlpha(want)) {
        EXPECT_EQ(two_thirds.pixel(x, y), want) << x << ", " << y;
      }
    }
  }
}

TEST(Icon, RefusesWhatIsNoSquarePicture) {
  EXPECT_TRUE(ui::icon_of(QImage(), 16).isNull());
  EXPECT_TRUE(ui::icon_of(QImage(4, 3, QImage::Format_ARGB32), 16).isNull());
  EXPECT_TRUE(ui::icon_of(distinct_art(), 0).isNull());
}

}  // namespace
