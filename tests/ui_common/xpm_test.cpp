/*
 * Checks a quick XPM reader on text in memory, then picture loading from files on disk. The quick
 * reader takes one narrow form and answers anything else with a null image. Loading a file still
 * succeeds for XPM text beyond that form, through Qt's reader, and gives a null picture when the
 * file is missing.
 */
#include "ui_common/xpm.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

// A 3 x 2 picture: red, transparent, blue / blue, red, red.
const char* const kGood = R"(/* XPM */
static const char *good[] = {
"3 2 3 1",
"r c #FF0000",
"  c None",
"b c #0000ff",
"r b",
"brr"
};
)";

TEST(Xpm, ReadsTheSimpleForm) {
  QImage image = ui::read_simple_xpm(kGood);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(3, 2));
  // qRgb sets alpha to 255, so these comparisons also require the pixel to be opaque.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
  EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0));
  // The same pixels as Qt's own reader gives.
  QImage qt = QImage::fromData(QByteArray(kGood), "XPM");
  // QImage's == also compares formats, so both images are brought to ARGB32 first.
  EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
            qt.convertToFormat(QImage::Format_ARGB32));
}

TEST(Xpm, RefusesEveryOtherFormWithoutReadingPastTheText) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Two colour lines shared by the cases. A header "2 1 2 1" before them means 2 wide, 1 high, 2
  // colours, 1 character a pixel, so one row such as "rb" must follow.
  const std::string colours = R"("r c #FF0000", "b c #0000FF",)";
  // Some of these are valid XPM outside the simple form, such as "red" or #FFF; others contradict
  // themselves, as "2 2 2 1" followed by a single row.
  const Case cases[] = {
      {"no strings", "static char* x[] = {};"},
      {"three values", R"("2 1 2", "r c #FF0000", "b c #0000FF", "rb")"},
      {"two characters a pixel", R"("1 1 1 2", "rr c #FF0000", "rr")"},
      {"a value that is no number", R"("2 x 2 1", )" + colours + R"("rb")"},
      {"a huge value", R"("2 1 999999 1", )" + colours + R"("rb")"},
      {"zero width", R"("0 1 2 1", )" + colours + R"("")"},
      {"a row too short", R"("2 2 2 1", )" + colours + R"("rb", "r")"},
      {"a row too long", R"("2 1 2 1", )" + colours + R"("rbr")"},
      {"a row missing", R"("2 2 2 1", )" + colours + R"("rb")"},
      {"a row too many", R"("2 1 2 1", )" + colours + R"("rb", "br")"},
      {"a pixel of no colour", R"("2 1 2 1", )" + colours + R"("rx")"},
      {"a colour by name", R"("1 1 1 1", "r c red", "r")"},
      {"a short colour", R"("1 1 1 1", "r c #FFF", "r")"},
      {"a colour with a bad digit", R"("1 1 1 1", "r c #FF00G0", "r")"},
      {"a monochrome key", R"("1 1 1 1", "r m #FF0000", "r")"},
      {"a character given twice", R"("1 1 2 1", "r c #FF0000", "r c #00FF00", "r")"},
      {"an unclosed string", R"("2 1 2 1", )" + colours + R"("rb)"},
      {"nothing at all", ""},
  };
  for (const Case& c : cases) {
    // The view carries the text's exact length, so its end comes from the size, not from a
    // terminator.
    EXPECT_TRUE(ui::read_simple_xpm(QByteArrayView(c.text.data(), c.text.size())).isNull())
        << c.what;
  }
}

TEST(Xpm, LoadPictureFallsBackToQtAndFailsOnAMissingFile) {
  test_support::TempDir dir;
  // Colours by name are beyond the quick reader; Qt reads them.
  std::string named = R"(/* XPM */
static const char *named[] = {
"2 1 2 1",
"r c red",
"b c blue",
"rb"
};
)";
  std::string path = dir.write("named.xpm", test_support::Bytes(named.begin(), named.end()));
  QImage image = ui::load_picture(QString::fromStdString(path)).toImage();
  // A failed load gives a null image of size 0 x 0, which stops the test here before pixels
  // outside it are read.
  ASSERT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));

  EXPECT_TRUE(ui::load_picture(QString::fromStdString(dir.file("missing.xpm"))).isNull());
}

}  // namespace
