// Makes the programs' Windows icon from the suite's pixel art:
//   exe_icon PICTURE.xpm OUT.ico
// an icon file with the art at 16, 32 and 48 pixels, each a 32-bit picture whose transparent pixels
// are the art's "None". Drawn without smoothing, so every pixel keeps one of the art's colours. A
// build step of the Windows edition.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "level_editor/core/xpm.h"
#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A device-independent bitmap as an icon holds it: its header with twice the height (the
// picture over its mask), the pixels bottom row first as blue, green, red, alpha, then the
// mask, all clear: the alpha says what shows.
Bytes icon_image(const level::XpmPicture& art, int size) {
  Bytes out;
  const int mask_row = ((size + 31) / 32) * 4;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(size * 2));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(size * size * 4 + mask_row * size));
  for (int i = 0; i < 4; ++i)
    put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      // The art pixel under this pixel's centre.
      const int ax = (2 * x + 1) * art.width / (2 * size);
      const int ay = (2 * y + 1) * art.height / (2 * size);
      const auto& colour = art.colours[art.pixels[static_cast<std::size_t>(ay * art.width + ax)]];
      out.push_back(colour ? colour->blue : 0);
      out.push_back(colour ? colour->green : 0);
      out.push_back(colour ? colour->red : 0);
      out.push_back(colour ? 0xFF : 0);
    }
  }
  out.insert(out.end(), static_cast<std::size_t>(mask_row * size), 0);
  return out;
}

Bytes icon_file(const level::XpmPicture& art) {
  const int sizes[] = {16, 32, 48};
  std::vector<Bytes> images;
  for (int size : sizes)
    images.push_back(icon_image(art, size));
  Bytes out;
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images)
    out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: exe_icon PICTURE.xpm OUT.ico\n");
    return 2;
  }
  auto text = files::read_whole_file(argv[1], 1 << 20);
  if (!text) {
    std::fprintf(stderr, "exe_icon: %s: %s\n", argv[1], text.error().reason().c_str());
    return 1;
  }
  const Bytes& bytes = text.value();
  auto art = level::read_xpm_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!art || art->width != art->height) {
    std::fprintf(stderr, "exe_icon: %s: no square XPM picture\n", argv[1]);
    return 1;
  }
  if (auto failed = files::write_file(argv[2], icon_file(*art))) {
    std::fprintf(stderr, "exe_icon: %s: %s\n", argv[2], failed->reason().c_str());
    return 1;
  }
  return 0;
}
