// The editors' icons in the sizes a desktop asks for, from one piece of pixel art.
#pragma once

#include <QImage>

namespace ui {

// `art` (square) drawn as a `size` x `size` icon without smoothing, so every pixel keeps one
// of the art's colours. Smaller: each icon pixel takes the art pixel under its centre. Larger:
// each art pixel becomes a square of size / art-width pixels, centred, with a transparent
// margin for what is left, so no art pixel is drawn wider than another. Null for a null or
// non-square picture or a size below 1.
QImage icon_of(const QImage& art, int size);

}  // namespace ui
