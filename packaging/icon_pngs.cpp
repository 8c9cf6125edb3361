// Draws the editors' icons as PNG files of the hicolor theme, from their XPM pixel art:
//   icon_pngs ROOT "SIZE..." NAME PICTURE.xpm [NAME PICTURE.xpm...]
// writes ROOT/<size>x<size>/apps/NAME.png for every size and name. A build step of the
// package; exits non-zero, saying why, when a picture cannot be read or a file written.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rom_files/safe_writer.h"
#include "ui_common/icon.h"
#include "ui_common/xpm.h"

namespace {

std::optional<std::vector<std::uint8_t>> png_of(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image))
    return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: icon_pngs ROOT \"SIZE...\" NAME PICTURE.xpm...\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::vector<int> sizes;
  for (const QString& word : QString::fromLocal8Bit(argv[2]).split(' ', Qt::SkipEmptyParts)) {
    bool number = false;
    int size = word.toInt(&number);
    if (!number || size < 1 || size > 1024) {
      std::fprintf(stderr, "icon_pngs: %s is no icon size\n", word.toLocal8Bit().constData());
      return 2;
    }
    sizes.push_back(size);
  }

  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* picture = argv[i + 1];
    QFile file(QString::fromLocal8Bit(picture));
    QImage art = file.open(QIODevice::ReadOnly) ? ui::read_simple_xpm(file.readAll()) : QImage();
    if (art.isNull()) {
      std::fprintf(stderr, "icon_pngs: %s is no XPM picture of the suite's form\n", picture);
      return 1;
    }
    for (int size : sizes) {
      std::string side = std::to_string(size);
      std::filesystem::path folder = root / (side + "x" + side) / "apps";
      std::error_code failed;
      std::filesystem::create_directories(folder, failed);
      std::optional<std::vector<std::uint8_t>> png = png_of(ui::icon_of(art, size));
      std::string path = (folder / (name + ".png")).string();
      if (!png) {
        std::fprintf(stderr, "icon_pngs: cannot encode %s\n", path.c_str());
        return 1;
      }
      if (std::optional<rom::IoError> error = files::write_file(path, *png)) {
        std::fprintf(stderr, "icon_pngs: cannot write %s: %s\n", path.c_str(),
                     error->reason().c_str());
        return 1;
      }
    }
  }
  return 0;
}
