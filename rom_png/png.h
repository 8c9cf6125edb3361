// PNG files of indexed pictures: 4 bits a pixel and the 16-colour tile palette, which keeps a
// maze picture small. Gives the bytes of the file; writing it is the caller's.
#pragma once

#include "level_editor/core/tile_pictures.h"
#include "rom_common/bytes.h"
#include "rom_common/maze_picture.h"

namespace png {

// A PNG of colour type 3 (indexed), bit depth 4, the palette's 16 entries, no interlace. Refuses
// (std::invalid_argument) an empty picture or a pixel above 15.
rom::Bytes encode_png(const rom::IndexedImage& image, const level::TilePalette& palette);

}  // namespace png
