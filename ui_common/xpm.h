// Reading the XPM pictures compiled into a program.
//
// Qt reads XPM itself, but slowly: some 25 microseconds for a 16 x 16 tile, which a window of
// 72 pictures feels at start. The one form our pictures take is read by the level core's
// reader (level_editor/core/xpm.h) and only converted here; any other form is left to Qt.
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace level {
struct XpmPicture;
}

namespace ui {

// The picture as an indexed image, each "None" colour fully transparent.
QImage image_of(const level::XpmPicture& picture);

// Reads XPM text of one character a pixel whose colours are all "#RRGGBB" or "None": a
// values line "width height colours 1", the colour lines, then one quoted row a line. Gives an
// indexed image (None fully transparent), or a null image for any other text, including
// malformed text; never reads outside `text`.
QImage read_simple_xpm(QByteArrayView text);

// The picture in a resource or file: read as above when it has that form, by Qt otherwise.
// Null when it cannot be read at all.
QPixmap load_picture(const QString& name);

}  // namespace ui
