#include "level_editor/MazeBrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "level_editor/Grid.h"
#include "level_editor/core/tile_pictures.h"
#include "maze_packer/rom_set_pack.h"
#include "rom_common/maze_stream.h"
#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"
#include "ui_common/error_box.h"
#include "ui_common/io_error_text.h"
#include "ui_common/text.h"

namespace tilewright {

namespace {

constexpr int kMazeSide = level::kColumns;  // cells a thumbnail row, and rows: the wall row too
constexpr int kThumbnailSide = kMazeSide * kThumbnailCell;
constexpr int kNumberRole = Qt::UserRole;
// The largest chip image of a set: 5A or 5B as CHIP_MAKE writes them.
constexpr std::size_t kLargestChip = 2 * rom::kMazeChipSize;

enum Image { k10A, k10B, k5A, k5B };

// The 64 tiles at one reduced side, each `side` x `side` pixels, row by row.
using SmallTiles = std::array<std::vector<QRgb>, level::kTileCount>;

SmallTiles make_small_tiles(int side) {
  SmallTiles tiles;
  const level::TilePalette& palette = level::tile_palette();
  for (int code = 0; code < level::kTileCount; ++code) {
    const level::TilePicture& picture = level::tile_picture(static_cast<level::TileCode>(code));
    std::vector<std::array<int, 4>> sums(static_cast<std::size_t>(side * side));  // r, g, b, n
    for (int j = 0; j < level::kTilePixels; ++j) {
      for (int i = 0; i < level::kTilePixels; ++i) {
        const level::Colour& colour =
            palette[picture[static_cast<std::size_t>(j * level::kTilePixels + i)]];
        auto& sum = sums[static_cast<std::size_t>(j * side / level::kTilePixels * side +
                                                  i * side / level::kTilePixels)];
        sum[0] += colour.red;
        sum[1] += colour.green;
        sum[2] += colour.blue;
        ++sum[3];
      }
    }
    auto& tile = tiles[static_cast<std::size_t>(code)];
    for (const auto& sum : sums) {
      auto mean = [&](int c) { return (sum[static_cast<std::size_t>(c)] + sum[3] / 2) / sum[3]; };
      tile.push_back(qRgb(mean(0), mean(1), mean(2)));
    }
  }
  return tiles;
}

// Made once for each side asked for: every thumbnail after the first only copies pixels.
const SmallTiles& small_tiles(int side) {
  static std::array<std::optional<SmallTiles>, level::kTilePixels + 1> cache;
  auto& tiles = cache[static_cast<std::size_t>(side)];
  if (!tiles)
    tiles = make_small_tiles(side);
  return *tiles;
}

QString caption(const rom::SetMaze& maze) {
  QString number = QString::number(maze.number);
  if (!maze.present)
    return number + "\nin " + ui::text_of(maze.place.text());
  if (!maze.decoded.result.clean())
    return number + "\ngarbled";
  return number;
}

// Where the record lies and what the decoder made of it, for the thumbnail's hint.
QString details(const rom::SetMaze& maze) {
  QString text = QString("Maze %1: %2").arg(maze.number).arg(ui::text_of(maze.place.text()));
  if (!maze.present)
    return text + ", whose 5A/5B images were not given";
  QString verdict = ui::text_of(rom::verdict_line(maze.decoded.result)).trimmed();
  return text + QString(", %1 stream bytes. %2").arg(maze.decoded.result.bytes_read).arg(verdict);
}

// The chip image a file holds, or why it cannot be one: not read, or larger than any chip
// (then not read at all).
std::variant<rom::Bytes, QString> read_chip(const QString& name, const char* kind) {
  std::string path = QFile::encodeName(name).toStdString();
  rom::Result<rom::Bytes> read = rom::read_whole_file(path, kLargestChip);
  if (read)
    return std::move(read.value());
  if (read.error().code == EFBIG) {
    rom::Located located = rom::locate_file(path);
    return name + QString(": %1 bytes; %2").arg(located.size).arg(kind);
  }
  return name + ": " +
         ui::text_of(ui::io_error_text(read.error().code, ui::folder_of_exists(path)));
}

}  // namespace

QImage maze_thumbnail(const level::Cells& cells, int cell_pixels) {
  cell_pixels = std::clamp(cell_pixels, 1, level::kTilePixels);
  const SmallTiles& tiles = small_tiles(cell_pixels);
  const int side = kMazeSide * cell_pixels;
  QImage image(side, side, QImage::Format_RGB32);
  const auto row_bytes = static_cast<std::size_t>(cell_pixels) * sizeof(QRgb);
  // Once: scanLine() on an image that may be shared checks for a copy at every call.
  uchar* bits = image.bits();
  const qsizetype line_bytes = image.bytesPerLine();
  for (int row = 0; row < kMazeSide; ++row) {
    for (int column = 0; column < kMazeSide; ++column) {
      level::TileCode code =
          row == 0
              ? level::kWall
              : level::editor_cell(cells[static_cast<std::size_t>((row - 1) * kMazeSide + column)]);
      const QRgb* tile = tiles[code].data();
      for (int y = 0; y < cell_pixels; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + (row * cell_pixels + y) * line_bytes);
        std::memcpy(line + column * cell_pixels, tile + y * cell_pixels, row_bytes);
      }
    }
  }
  return image;
}

std::variant<rom::RomSet, QString> read_rom_set(const QStringList& names) {
  static constexpr const char* kKinds[] = {
      "a 10A/10B image has 16384",
      "a 10A/10B image has 16384",
      "a 5A/5B image has 32768",
      "a 5A/5B image has 32768",
  };
  if (names.size() != 2 && names.size() != 4)
    return QString("A ROM set is 10A and 10B, with or without 5A and 5B, not %1 images")
        .arg(names.size());
  std::vector<rom::Bytes> chips;
  for (qsizetype i = 0; i < names.size(); ++i) {
    auto chip = read_chip(names[i], kKinds[i]);
    if (auto* problem = std::get_if<QString>(&chip))
      return *problem;
    chips.push_back(std::get<rom::Bytes>(std::move(chip)));
  }
  std::vector<rom::ChipFile> files;
  for (std::size_t i = 0; i < chips.size(); ++i)
    files.push_back({names[static_cast<qsizetype>(i)].toStdString(), chips[i]});
  bool with_mazes = files.size() == 4;
  auto set = rom::RomSet::from_chips(files[k10A], files[k10B], with_mazes ? &files[k5A] : nullptr,
                                     with_mazes ? &files[k5B] : nullptr);
  if (!set)
    return ui::text_of(set.error());
  return std::move(set).value();
}

MazeBrowser::MazeBrowser(TForm1* form)
    : QWidget(form, Qt::Window),
      form_(form),
      dialogs_{{
          {this, ui::FileRequest::Kind::kOpen, "10A image|*"},
          {this, ui::FileRequest::Kind::kOpen, "10B image|*"},
          {this, ui::FileRequest::Kind::kOpen, "5A image|*"},
          {this, ui::FileRequest::Kind::kOpen, "5B image|*"},
      }},
      store_dialogs_{{
          {this, ui::FileRequest::Kind::kSave, "10A image|*"},
          {this, ui::FileRequest::Kind::kSave, "10B image|*"},
      }} {
  // Closing the main window ends the program, whether or not this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle("Mazes of a ROM Set");
  dialogs_[k10A].set_title("Open the 10A image");
  dialogs_[k10B].set_title("Open the 10B image");
  dialogs_[k5A].set_title("Open the 5A image, or cancel for a set without 5A/5B");
  dialogs_[k5B].set_title("Open the 5B image, or cancel for a set without 5A/5B");
  store_dialogs_[k10A].set_title("Save the new 10A image");
  store_dialogs_[k10B].set_title("Save the new 10B image");

  thumbnails_ = new QListWidget(this);
  thumbnails_->setObjectName("Thumbnails");
  thumbnails_->setViewMode(QListView::IconMode);
  thumbnails_->setMovement(QListView::Static);
  thumbnails_->setResizeMode(QListView::Adjust);
  thumbnails_->setWrapping(true);
  thumbnails_->setUniformItemSizes(true);
  thumbnails_->setWordWrap(true);
  thumbnails_->setSelectionMode(QAbstractItemView::SingleSelection);
  thumbnails_->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
  const int caption_height = 2 * thumbnails_->fontMetrics().lineSpacing();
  thumbnails_->setGridSize(QSize(kThumbnailSide + 16, kThumbnailSide + caption_height + 12));
  connect(thumbnails_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { load_maze(item->data(kNumberRole).toInt()); });
  thumbnails_->installEventFilter(this);  // Enter

  summary_ = new QLabel(this);
  summary_->setObjectName("Summary");
  summary_->setWordWrap(true);
  auto* open = new QPushButton("Open ROM set…", this);
  open->setObjectName("OpenSet");
  connect(open, &QPushButton::clicked, this, &MazeBrowser::choose_set);
  auto* maze_label = new QLabel("Maze", this);
  store_maze_ = new QSpinBox(this);
  store_maze_->setObjectName("StoreMaze");
  store_maze_->setRange(1, rom::kMazeCount);
  maze_label->setBuddy(store_maze_);
  store_ = new QPushButton("Store in ROM set…", this);
  store_->setObjectName("StoreInRomSet");
  store_->setEnabled(false);
  connect(store_, &QPushButton::clicked, this, &MazeBrowser::store_level);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  buttons->addWidget(maze_label);
  buttons->addWidget(store_maze_);
  buttons->addWidget(store_);
  buttons->addWidget(open);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(thumbnails_, 1);
  layout->addLayout(buttons);

  // The main window's keys for the history work here too: a maze loaded by mistake is undone
  // without leaving the browser.
  auto add_key = [this](QKeySequence keys, std::function<void()> command) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, std::move(command));
  };
  add_key(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { choose_set(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { form_->undo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { form_->redo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { form_->redo(); });

  // Six columns of thumbnails with room for the frame and the scroll bar, over the main
  // window: the browser's file dialogs open there too.
  resize(6 * (kThumbnailSide + 16) + 64, 640);
  move(form->pos() + QPoint(32, 32));
}

QString MazeBrowser::summary() const {
  return summary_->text();
}

QWidget* MazeBrowser::box_parent() {
  return isVisible() ? static_cast<QWidget*>(this) : form_;
}

void MazeBrowser::choose_set() {
  if (!dialogs_[k10A].execute() || !dialogs_[k10B].execute())
    return;
  QStringList names{dialogs_[k10A].file_name(), dialogs_[k10B].file_name()};
  if (dialogs_[k5A].execute() && dialogs_[k5B].execute())
    names << dialogs_[k5A].file_name() << dialogs_[k5B].file_name();
  auto read = read_rom_set(names);
  if (auto* problem = std::get_if<QString>(&read)) {
    ui::show_error(box_parent(), *problem);
    return;
  }
  show_set(std::get<rom::RomSet>(std::move(read)), names);
  show();
  raise();
  activateWindow();
}

bool MazeBrowser::open_set(const QStringList& names) {
  for (qsizetype i = 0; i < names.size() && i < 4; ++i)
    dialogs_[static_cast<std::size_t>(i)].set_file_name(names[i]);
  auto read = read_rom_set(names);
  if (auto* problem = std::get_if<QString>(&read)) {
    ui::show_error(box_parent(), *problem);
    return false;
  }
  show_set(std::get<rom::RomSet>(std::move(read)), names);
  return true;
}

void MazeBrowser::show_set(rom::RomSet set, const QStringList& names) {
  set_ = std::move(set);
  names_ = names;
  store_->setEnabled(true);
  mazes_ = set_->all_mazes();

  // Whole factors on dense screens, as the tiles are drawn; at 4 a cell is its tile itself.
  const int factor = std::max(1, qRound(devicePixelRatioF()));
  const int cell_pixels = std::min(level::kTilePixels, kThumbnailCell * factor);
  QPixmap absent(kThumbnailSide * factor, kThumbnailSide * factor);
  absent.fill(QColor(192, 192, 192));
  absent.setDevicePixelRatio(factor);

  thumbnails_->setUpdatesEnabled(false);
  thumbnails_->clear();
  int garbled = 0;
  int missing = 0;
  for (const rom::SetMaze& maze : mazes_) {
    QPixmap picture = absent;
    if (maze.present) {
      QImage image = maze_thumbnail(maze.decoded.level.cells, cell_pixels);
      image.setDevicePixelRatio(static_cast<qreal>(cell_pixels) / kThumbnailCell);
      picture = QPixmap::fromImage(image);
    }
    auto* item = new QListWidgetItem(caption(maze));
    item->setData(Qt::DecorationRole, picture);
    item->setData(kNumberRole, maze.number);
    item->setToolTip(details(maze));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (!maze.present) {
      ++missing;
    } else if (!maze.decoded.result.clean()) {
      ++garbled;
      item->setForeground(QColor(221, 8, 6));
    }
    thumbnails_->addItem(item);
  }
  thumbnails_->setCurrentRow(0);
  thumbnails_->setUpdatesEnabled(true);

  QStringList shown_names;
  for (const QString& name : names)
    shown_names << QFileInfo(name).fileName();
  setWindowTitle("Mazes of a ROM Set - " + shown_names.join(", "));
  QString summary = QString("%1 mazes: %2 decode cleanly, %3 probably garbled")
                        .arg(mazes_.size())
                        .arg(static_cast<int>(mazes_.size()) - garbled - missing)
                        .arg(garbled);
  if (missing > 0)
    summary += QString(", %1 in 5A/5B images not given").arg(missing);
  summary_->setText(summary);
}

bool MazeBrowser::load_maze(int number) {
  if (number < 1 || number > static_cast<int>(mazes_.size()))
    return false;
  const rom::SetMaze& maze = mazes_[static_cast<std::size_t>(number - 1)];
  if (!maze.present) {
    ui::show_error(box_parent(),
                   QString("Maze %1 is in %2; open the set with its 5A and 5B images to load it")
                       .arg(number)
                       .arg(ui::text_of(maze.place.text())));
    return false;
  }
  form_->show_level(maze.decoded.level);
  opened_maze_ = number;
  store_maze_->setValue(number);
  return true;
}

bool MazeBrowser::store_level() {
  if (!set_)
    return false;
  const int number = store_maze_->value();
  if (!store_dialogs_[k10A].execute() || !store_dialogs_[k10B].execute())
    return false;
  const QString name_a = store_dialogs_[k10A].file_name();
  const QString name_b = store_dialogs_[k10B].file_name();

  const packer::Replacement replacement{number, form_->level_on_screen()};
  packer::PackResult packed = packer::pack_mazes(set_->program(), std::span(&replacement, 1));
  if (!packed) {
    ui::show_error(this, ui::text_of(packed.error().message));
    return false;
  }
  const packer::PackedSet& result = packed.value();
  rom::Bytes chip_a, chip_b;
  rom::write_rom_pair(result.program, chip_a, chip_b);
  const std::array<rom::OutputFile, 2> outputs = {{
      {QFile::encodeName(name_a).toStdString(), chip_a},
      {QFile::encodeName(name_b).toStdString(), chip_b},
  }};
  // The set's own images stay as they are: a ROM dump written over is lost.
  std::vector<std::string> inputs;
  for (const QString& name : names_)
    inputs.push_back(QFile::encodeName(name).toStdString());
  if (std::optional<rom::WriteError> failed = rom::write_files(outputs, inputs)) {
    const QString name = failed->path == outputs[k10B].path ? name_b : name_a;
    if (failed->clash) {
      ui::show_error(
          this, failed->clash->other_is_input
                    ? name + " is an image of the set shown; choose another name"
                    : "The new 10A and 10B images are one file, " + name + "; choose two names");
    } else {
      ui::show_error(this, name + ": " +
                               ui::text_of(ui::io_error_text(failed->code,
                                                             ui::folder_of_exists(failed->path))));
    }
    return false;
  }

  // The new set in place of the one it was made from, with the same 5A/5B.
  QStringList names{name_a, name_b};
  if (names_.size() == 4)
    names << names_[k5A] << names_[k5B];
  const int opened = opened_maze_;
  show_set(rom::RomSet(result.program, set_->mazes()), names);
  for (std::size_t i = 0; i < 2; ++i)
    dialogs_[i].set_file_name(names[static_cast<qsizetype>(i)]);
  opened_maze_ = opened;
  store_maze_->setValue(number);
  thumbnails_->setCurrentRow(number - 1);

  const packer::PackedMaze& stored = result.mazes.front();
  const packer::BankSpace& bank = result.banks.front();
  summary_->setText(QString("Maze %1 stored in %2 and %3: %4 stream bytes; its bank (mazes %5 "
                            "to %6) has %7 bytes free.")
                        .arg(number)
                        .arg(QFileInfo(name_a).fileName(), QFileInfo(name_b).fileName())
                        .arg(stored.stream_bytes)
                        .arg(bank.bank.first_maze)
                        .arg(bank.bank.last_maze)
                        .arg(bank.free()));
  return true;
}

bool MazeBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == thumbnails_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & ~Qt::KeypadModifier)) {
      if (QListWidgetItem* item = thumbnails_->currentItem())
        load_maze(item->data(kNumberRole).toInt());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tilewright
