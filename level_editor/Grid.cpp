#include "level_editor/Grid.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <map>
#include <span>
#include <string_view>

#include "level_editor/About.h"
#include "level_editor/core/header_bits.h"
#include "level_editor/core/tiles.h"
#include "rom_common/file_io.h"
#include "rom_common/level_reader.h"
#include "rom_common/safe_writer.h"
#include "ui_common/application.h"
#include "ui_common/error_box.h"
#include "ui_common/image.h"
#include "ui_common/io_error_text.h"
#include "ui_common/picture_button.h"
#include "ui_common/shape.h"
#include "ui_common/xpm.h"

// At global scope: Q_INIT_RESOURCE declares the generated initialiser in the enclosing namespace.
static void register_grid_pictures() {
  Q_INIT_RESOURCE(grid_pictures);
}

namespace {

constexpr int kCell = 16;             // every image is 16 x 16
constexpr QPoint kGridOrigin{8, 24};  // cell 0, directly below the wall bar
constexpr QPoint kPaletteOrigin{8, 536};
// All 992 cells: repainted as one area when they all change, which costs Qt far less than a
// thousand repaints of single cells.
constexpr QRect kGridArea{8, 24, 512, 496};
constexpr int kCheckBoxHeight = 17;

struct CheckBoxPlace {
  int check_box;
  int left;
  int top;
  int width;
  int tab_order;
};

// Where each check box sits; its caption and its header bit come from level::kHeaderBits.
constexpr std::array<CheckBoxPlace, 40> kCheckBoxPlaces = {{
    {25, 544, 10, 129, 32},  {26, 544, 26, 129, 33},  {27, 544, 42, 129, 34},
    {28, 544, 58, 129, 35},  {29, 544, 74, 129, 36},  {30, 544, 90, 129, 37},
    {31, 544, 106, 129, 38}, {8, 544, 138, 137, 7},   {7, 544, 154, 137, 6},
    {32, 544, 170, 137, 39}, {36, 544, 202, 161, 43}, {37, 544, 218, 161, 44},
    {38, 544, 234, 161, 45}, {5, 544, 266, 161, 4},   {6, 544, 282, 161, 5},
    {39, 544, 298, 161, 46}, {40, 544, 314, 161, 47}, {35, 544, 330, 161, 42},
    {34, 544, 346, 161, 41}, {33, 544, 362, 161, 40}, {3, 544, 394, 161, 2},
    {4, 544, 410, 161, 3},   {9, 544, 426, 161, 8},   {1, 544, 442, 161, 0},
    {2, 544, 458, 161, 1},   {10, 544, 490, 33, 17},  {11, 584, 490, 41, 18},
    {12, 624, 490, 41, 19},  {13, 664, 490, 41, 20},  {14, 704, 490, 41, 21},
    {15, 744, 490, 41, 22},  {16, 784, 490, 41, 23},  {17, 824, 490, 41, 24},
    {18, 680, 10, 209, 25},  {19, 680, 26, 209, 26},  {20, 680, 42, 209, 27},
    {21, 680, 58, 209, 28},  {22, 680, 74, 209, 29},  {23, 680, 90, 209, 30},
    {24, 680, 106, 209, 31},
}};

// A centred label over each scroll bar; the caption comes from level::kNibbleFields.
struct ScrollBarPlace {
  int scroll_bar;
  int label;
  int label_top;
  int bar_top;
  int tab_order;
};

constexpr std::array<ScrollBarPlace, 4> kScrollBarPlaces = {{
    {1, 3, 148, 172, 9},
    {3, 4, 212, 236, 11},
    {2, 1, 276, 300, 10},
    {4, 2, 340, 364, 12},
}};
constexpr int kLabelLeft = 728;
constexpr int kLabelWidth = 161;
constexpr QRect kScrollBarShape{730, 0, 159, 17};  // top from the table

struct ButtonPlace {
  int button;
  int left;
  const char* hint;
  const char* glyph;
  int tab_order;
  void (TForm1::*click)(QObject*);
};

constexpr int kButtonTop = 536;
constexpr int kButtonSize = 32;

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Image33": built in one buffer and widened once, since a thousand names are made at start.
QString numbered(std::string_view kind, int n) {
  std::array<char, 32> text{};
  char* end = std::copy(kind.begin(), kind.end(), text.data());
  end = std::to_chars(end, text.data() + text.size(), n).ptr;
  return QString::fromLatin1(text.data(), end - text.data());
}

// What the error box says when a file step fails, before its full stop.
QString failure_text(const rom::IoError& error) {
  return QString::fromStdString(ui::io_error_text(error.code, ui::folder_of_exists(error.path)));
}

QPixmap picture(const QString& name) {
  return ui::load_picture(":/pictures/" + name + ".xpm");
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      OpenDialog1(this, ui::FileRequest::Kind::Open, "Level file|*.lvl"),
      SaveDialog1(this, ui::FileRequest::Kind::Save, "Level file|*.lvl") {
  static const bool registered = (register_grid_pictures(), true);
  (void)registered;

  setWindowTitle("Dunmarrow Maze Editor");
  setFont(ui::window_font());
  // An outer frame of 906 x 601 at (23, 24) leaves this client area.
  resize(898, 574);
  move(23, 24);

  create_images();

  auto* wall = new ui::Shape(this, Qt::black);
  wall->setObjectName("Shape1");
  wall->setGeometry(8, 8, 512, 16);
  wall->setToolTip("Top Wall");

  std::map<int, QWidget*> tab_order;
  create_header_controls(tab_order);
  create_buttons(tab_order);
  QWidget* previous = nullptr;
  for (auto& [position, widget] : tab_order) {
    if (previous)
      setTabOrder(previous, widget);
    previous = widget;
  }
}

void TForm1::create_images() {
  images_.reserve(kImageCount);
  for (int k = 0; k < kFirstPaletteImage; ++k) {
    auto* cell = new ui::Image(this);
    cell->setObjectName(numbered("Image", k + 33));
    cell->setGeometry(kGridOrigin.x() + kCell * (k % level::kColumns),
                      kGridOrigin.y() + kCell * (k / level::kColumns), kCell, kCell);
    cell->set_drag_automatic(true);
    cell->set_drag_handlers(
        [this](QObject* sender, QObject* source, bool& accept) {
          Image1DragOver(sender, source, accept);
        },
        [this](QObject* sender, QObject* source) { Image1DragDrop(sender, source); });
    images_.push_back(cell);
  }
  for (int t = 0; t < level::kTileCount; ++t) {
    auto* tile = new ui::Image(this);
    tile->setObjectName(numbered("Image", 1025 + t));
    tile->setGeometry(kPaletteOrigin.x() + kCell * (t % level::kColumns),
                      kPaletteOrigin.y() + kCell * (t / level::kColumns), kCell, kCell);
    tile->set_picture(picture(QString("tile_%1").arg(t, 2, 10, QChar('0'))));
    tile->setToolTip(text_of(level::kTileNames[static_cast<std::size_t>(t)]));
    tile->set_drag_automatic(true);  // a source only: no drag handlers
    images_.push_back(tile);
  }
}

void TForm1::create_header_controls(std::map<int, QWidget*>& tab_order) {
  // In number order, which puts CheckBox1, tab position 0, first in the window's focus chain.
  for (int n = 1; n <= 40; ++n) {
    auto place = std::find_if(kCheckBoxPlaces.begin(), kCheckBoxPlaces.end(),
                              [&](const CheckBoxPlace& p) { return p.check_box == n; });
    auto bit = std::find_if(level::kHeaderBits.begin(), level::kHeaderBits.end(),
                            [&](const level::HeaderBit& b) { return b.check_box == n; });
    auto* box = new QCheckBox(text_of(bit->label), this);
    box->setObjectName(numbered("CheckBox", n));
    box->setGeometry(place->left, place->top, place->width, kCheckBoxHeight);
    box->setFocusPolicy(Qt::StrongFocus);
    check_boxes_[static_cast<std::size_t>(n)] = box;
    tab_order[place->tab_order] = box;
  }

  int label_height = QFontMetrics(font()).height();
  for (const ScrollBarPlace& place : kScrollBarPlaces) {
    auto field =
        std::find_if(level::kNibbleFields.begin(), level::kNibbleFields.end(),
                     [&](const level::NibbleField& f) { return f.scroll_bar == place.scroll_bar; });
    auto* label = new QLabel(text_of(field->label), this);
    label->setObjectName(numbered("Label", place.label));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(kLabelLeft, place.label_top, kLabelWidth, label_height);

    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(numbered("ScrollBar", place.scroll_bar));
    bar->setGeometry(kScrollBarShape.translated(0, place.bar_top));
    bar->setRange(0, 15);
    bar->setSingleStep(1);
    bar->setPageStep(5);
    bar->setToolTip("16 Position");
    bar->setFocusPolicy(Qt::StrongFocus);
    scroll_bars_[static_cast<std::size_t>(place.scroll_bar)] = bar;
    tab_order[place.tab_order] = bar;
  }
}

void TForm1::create_buttons(std::map<int, QWidget*>& tab_order) {
  const std::array<ButtonPlace, 4> buttons = {{
      {1, 592, "Load", "load", 13, &TForm1::BitBtn1Click},
      {2, 656, "Save", "save", 14, &TForm1::BitBtn2Click},
      {3, 720, "Clear", "clear", 15, &TForm1::BitBtn3Click},
      {4, 784, "About", "about", 16, &TForm1::BitBtn4Click},
  }};
  for (const ButtonPlace& place : buttons) {
    auto* button = new ui::PictureButton(this, picture(place.glyph),
                                         picture(QString(place.glyph) + "_disabled"), place.hint);
    button->setObjectName(numbered("BitBtn", place.button));
    button->setGeometry(place.left, kButtonTop, kButtonSize, kButtonSize);
    connect(button, &QPushButton::clicked, this,
            [this, button, click = place.click] { (this->*click)(button); });
    tab_order[place.tab_order] = button;
  }
}

ui::Image* TForm1::image(int index) const {
  if (index < 0 || index >= static_cast<int>(images_.size()))
    return nullptr;
  return images_[static_cast<std::size_t>(index)];
}

int TForm1::image_index(const QObject* control) const {
  auto found = std::find(images_.begin(), images_.end(), control);
  return found == images_.end() ? -1 : static_cast<int>(found - images_.begin());
}

QCheckBox* TForm1::check_box(int n) const {
  return n >= 1 && n <= 40 ? check_boxes_[static_cast<std::size_t>(n)] : nullptr;
}

QScrollBar* TForm1::scroll_bar(int n) const {
  return n >= 1 && n <= 4 ? scroll_bars_[static_cast<std::size_t>(n)] : nullptr;
}

void TForm1::Image1DragOver(QObject*, QObject*, bool& accept) {
  accept = true;
}

void TForm1::Image1DragDrop(QObject* sender, QObject* source) {
  int target = image_index(sender);
  int from = image_index(source);
  if (target < 0 || target >= kFirstPaletteImage || from < 0)
    return;
  images_[static_cast<std::size_t>(target)]->set_picture(
      images_[static_cast<std::size_t>(from)]->picture());
  level::TileCode code = from < kFirstPaletteImage
                             ? MazeCells[static_cast<std::size_t>(from)]
                             : static_cast<level::TileCode>(from - kFirstPaletteImage);
  MazeCells[static_cast<std::size_t>(target)] = code;
}

void TForm1::BitBtn1Click(QObject*) {
  if (OpenDialog1.execute())
    load_chosen_level();
}

void TForm1::open_level(const QString& name) {
  OpenDialog1.set_file_name(name);
  load_chosen_level();
}

void TForm1::load_chosen_level() {
  // Read only: a level file that may not be written loads all the same.
  std::string path = QFile::encodeName(OpenDialog1.file_name()).toStdString();
  rom::Result<rom::LevelFileRead> read = rom::read_level_file(path);
  if (!read) {
    ui::show_error(this, failure_text(read.error()));
    return;
  }
  // Checked whole before anything changes, so a short file leaves no half-loaded level.
  if (!read.value().complete()) {
    ui::show_error(this, QString::fromUtf8(ui::kReadBeyondEnd.data(),
                                           static_cast<qsizetype>(ui::kReadBeyondEnd.size())));
    return;
  }
  show_level(level::parse_level(read.value().bytes));
}

void TForm1::BitBtn2Click(QObject*) {
  if (!SaveDialog1.execute())
    return;
  std::string path = QFile::encodeName(SaveDialog1.file_name()).toStdString();
  level::LevelFile bytes = level::serialize_level(level_on_screen());
  if (std::optional<rom::IoError> failed = rom::write_file(path, bytes)) {
    ui::show_error(this, failure_text(*failed));
  }
}

void TForm1::BitBtn3Click(QObject*) {
  for (int n = 1; n <= 40; ++n)
    check_box(n)->setChecked(false);
  const QPixmap& floor = images_[kFirstPaletteImage + level::kFloor]->picture();
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    images_[k]->set_picture_unpainted(floor);
    MazeCells[k] = level::kFloor;
  }
  update(kGridArea);
}

void TForm1::show_level(const level::Level& level) {
  for (const level::HeaderBit& bit : level::kHeaderBits) {
    check_box(bit.check_box)->setChecked(level::header_bit(level.header, bit));
  }
  for (const level::NibbleField& field : level::kNibbleFields) {
    scroll_bar(field.scroll_bar)->setValue(level::nibble(level.header, field));
  }
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    level::TileCode code = level::editor_cell(level.cells[k]);
    images_[k]->set_picture_unpainted(images_[kFirstPaletteImage + code]->picture());
    MazeCells[k] = code;
  }
  update(kGridArea);
}

level::Level TForm1::level_on_screen() const {
  level::Level level;
  for (const level::HeaderBit& bit : level::kHeaderBits) {
    level::set_header_bit(level.header, bit, check_box(bit.check_box)->isChecked());
  }
  for (const level::NibbleField& field : level::kNibbleFields) {
    level::set_nibble(level.header, field, scroll_bar(field.scroll_bar)->value());
  }
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    level.cells[k] = level::editor_cell(MazeCells[k]);
  }
  return level;
}

void TForm1::BitBtn4Click(QObject*) {
  if (!about_box_)
    return;
  about_box_->show();
  about_box_->raise();
  about_box_->activateWindow();
}
