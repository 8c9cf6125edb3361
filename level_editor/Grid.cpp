/*
 * Builds and runs the maze editor's main window: a grid of 16 x 16 images, a tile palette, header
 * controls and four picture buttons. history_ holds the level; MazeCells and the controls are the
 * screen's copy of it, and a save is read back from that copy. Edits go to history_, which answers
 * with a change that show_change or refresh_cells carries to the screen, and update_level_info
 * then informs the side windows. Mouse events pass through gestures_. Loading, clearing, undo,
 * redo and header edits first call finish_gesture, so no stroke is still open when they touch the
 * history.
 */
#include "level_editor/Grid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>

#include "level_editor/About.h"
#include "level_editor/LevelInfo.h"
#include "level_editor/MazeBrowser.h"
#include "level_editor/core/header_bits.h"
#include "level_editor/core/tiles.h"
#include "level_info/level_info.h"
#include "rom_common/accepted_files.h"
#include "rom_files/file_io.h"
#include "rom_files/image_files.h"
#include "rom_files/safe_writer.h"
#include "ui_common/application.h"
#include "ui_common/error_box.h"
#include "ui_common/image.h"
#include "ui_common/io_error_text.h"
#include "ui_common/picture_button.h"
#include "ui_common/shape.h"
#include "ui_common/text.h"
#include "ui_common/xpm.h"

// At global scope: Q_INIT_RESOURCE declares the generated initialiser in the enclosing namespace.
static void register_grid_pictures() {
  Q_INIT_RESOURCE(grid_pictures);
}

namespace tilewright {

namespace {

constexpr int kCell = 16;             // every image is 16 x 16
constexpr QPoint kGridOrigin{8, 24};  // cell 0, directly below the wall bar
constexpr QPoint kPaletteOrigin{8, 536};
// All 992 cells: repainted as one area when they all change, which costs Qt far less than a
// thousand repaints of single cells.
constexpr QRect kGridArea{8, 24, 512, 496};
// Two rows of 32 tiles, 64 in all, so a tile's place in the palette gives its code.
constexpr QRect kPaletteArea{8, 536, 512, 32};
constexpr int kCheckBoxHeight = 17;
constexpr QSize kMinimumSize{824, 574};

// The grid cell under a point of the window, which may lie off the grid (row -1 is the wall
// bar): whole cells, rounded down on both sides of the origin.
level::GridPoint grid_point_at(QPoint at) {
  // Plain division rounds towards zero, which would put the wall bar in row 0. For y = 23 the
  // offset is -1 and the result -((1 + 15) / 16) = -1; an offset of -16 still gives -1, and -17
  // gives -2.
  auto cells = [](int offset) {
    return offset >= 0 ? offset / kCell : -((-offset + kCell - 1) / kCell);
  };
  return {cells(at.x() - kGridOrigin.x()), cells(at.y() - kGridOrigin.y())};
}

// The palette tile's code under a point of the window, or -1.
int palette_tile_at(QPoint at) {
  // This test also keeps the divisions below free of negative offsets.
  if (!kPaletteArea.contains(at))
    return -1;
  QPoint offset = at - kPaletteOrigin;
  // The point (40, 556) has offset (32, 20): row 1, column 2, so tile 1 * 32 + 2 = 34.
  return offset.y() / kCell * level::kColumns + offset.x() / kCell;
}

level::Pointer pointer_at(QPoint at) {
  return {grid_point_at(at), palette_tile_at(at)};
}

// The right button paints and the middle button picks. On a palette tile either button makes it
// the brush. On the grid the right button alone paints (or puts the stamp down), Shift makes it a
// rectangle, Ctrl a fill, and Ctrl+Shift a capture, whose one-cell click picks the cell's tile;
// the middle button picks the cell's tile.
level::GestureStart right_button_gesture(const level::Press& press, const level::Brush& brush) {
  using level::Gesture;
  if (press.button != level::Button::kRight && press.button != level::Button::kMiddle)
    return {};
  // The palette has to be asked before the grid: its points lie below the last grid row, so the
  // on_grid test would turn them away.
  if (press.at.palette_tile >= 0)
    return {Gesture::kPick, Gesture::kIgnored};
  if (!level::on_grid(press.at.cell))
    return {};
  if (press.button == level::Button::kMiddle)
    return {Gesture::kPick, Gesture::kIgnored};
  const bool shift = press.keys.shift, control = press.keys.control;
  // Both keys together are tested first, or the Shift branch would take the press and a capture
  // could never begin.
  if (shift && control)
    return {Gesture::kPick, Gesture::kCapture};
  if (shift)
    return {Gesture::kRectangle};
  if (control)
    return {Gesture::kFill, Gesture::kIgnored};
  return {brush.stamp ? Gesture::kStamp : Gesture::kStroke};
}

QRect cell_rect(level::GridPoint p) {
  return {kGridOrigin.x() + kCell * p.column, kGridOrigin.y() + kCell * p.row, kCell, kCell};
}

// The window rectangle of a block of cells. right and bottom are exclusive: columns 2 to 5 unite
// the cells at x = 40 and x = 72 into a width of 48, three cells. An empty area would still give a
// rectangle, so callers test for that first.
QRect area_rect(const level::GridRect& area) {
  return cell_rect({area.left, area.top}).united(cell_rect({area.right - 1, area.bottom - 1}));
}

// A local file, and only one, that is no folder: what a file manager's drop may load.
std::optional<QString> dropped_level_file(const QMimeData* data) {
  if (!data || !data->hasUrls())
    return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile())
    return std::nullopt;
  QString path = urls.front().toLocalFile();
  // A folder also arrives as a local URL, so the file system has to be asked.
  if (path.isEmpty() || files::locate_file(QFile::encodeName(path).toStdString()).folder)
    return std::nullopt;
  return path;
}

// The rectangle being dragged, drawn over the grid: a black line with a white one inside it,
// seen on dark and light tiles alike. The mouse goes through it to the cells beneath.
class Outline : public QWidget {
 public:
  explicit Outline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(Qt::black);
    // With a one-pixel pen, drawRect covers one pixel more than its width and height, so the
    // rectangle is shrunk by one to keep the right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
};

// check_box is the number in the object name and the key into level::kHeaderBits. tab_order has to
// be unique across check boxes, scroll bars and buttons, since all three share one map and a
// repeated position would replace the earlier control. Boxes 1 to 9 take 0 to 8, the rest 17 to
// 47; the gap belongs to the scroll bars (9 to 12) and the buttons (13 to 16).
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

// Listed from top to bottom. The tab order follows the bar numbers instead, so Tab goes from bar 1
// to bar 2, which stands third.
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
  // The handler to call; create_buttons hands it the button itself as the sender.
  void (TForm1::*click)(QObject*);
};

constexpr int kButtonTop = 536;
constexpr int kButtonSize = 32;

using ui::numbered;
using ui::text_of;

QPixmap picture(const QString& name) {
  return ui::load_picture(":/pictures/" + name + ".xpm");
}

// What a Load took from a file that is no level file as it stands, in one line naming it:
// "photo.png: 8,192 bytes, not a level file (1003 bytes); its first 1003 bytes were loaded: Undo
// brings the level back".
QString load_note_text(const QString& name, const rom::LooseLevelLoad& load, bool changed) {
  // A fixed locale, so 8192 reads as "8,192" whatever the user's system settings are.
  const QLocale numbers(QLocale::English, QLocale::UnitedStates);
  QString text = name + ": ";
  if (load.other_size()) {
    text += QString("%1 bytes, not a level file (%2 bytes); its first %2 bytes were loaded")
                .arg(numbers.toString(static_cast<qulonglong>(load.size)))
                .arg(level::kFileSize);
    if (load.cells_as_floor > 0)
      text += QString(", %1 cells above 63 as floor").arg(load.cells_as_floor);
  } else {
    text += load.cells_as_floor == 1
                ? QString("1 cell above 63 was loaded as floor (")
                : QString("%1 cells above 63 were loaded as floor (").arg(load.cells_as_floor);
    // Reached only for a file of the right size, where the note is about a cell; first_not_a_tile
    // must be set in such a load.
    text += text_of(load.first_not_a_tile->text()) + ")";
  }
  if (changed)
    text += ": Undo brings the level back";
  return text;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      OpenDialog1(this, ui::FileRequest::Kind::kOpen, "Level file|*.lvl"),
      SaveDialog1(this, ui::FileRequest::Kind::kSave, "Level file|*.lvl"),
      gestures_(right_button_gesture) {
  // The static's initialiser runs once however many windows are made, and it has to run before
  // create_images and create_buttons ask for their pictures.
  static const bool registered = (register_grid_pictures(), true);
  (void)registered;

  setWindowTitle("Dunmarrow Maze Editor");
  // Set before the controls are made: create_header_controls measures this font for the height of
  // its labels.
  setFont(ui::window_font());
  // An outer frame of 906 x 601 at (23, 24) leaves this client area.
  resize(898, 574);
  move(23, 24);
  // Never so small that the grid, the palette or the buttons are cut: they end at 816 x 568.
  setMinimumSize(kMinimumSize);

  create_images();
  // Moves without a button reach the window through the images and the wall bar (a control
  // without tracking swallows them): the stamp's outline and the information window follow the
  // pointer, and see it leave the grid.
  setMouseTracking(true);
  for (ui::Image* image : images_)
    image->setMouseTracking(true);

  auto* wall = new ui::Shape(this, Qt::black);
  wall->setObjectName("Shape1");
  wall->setGeometry(8, 8, 512, 16);
  wall->setToolTip("Top Wall");
  wall->setMouseTracking(true);

  // The map sorts the controls by tab position while they are created in another order; the loop
  // below then links each one to its predecessor.
  std::map<int, QWidget*> tab_order;
  create_header_controls(tab_order);
  create_buttons(tab_order);
  QWidget* previous = nullptr;
  for (auto& [position, widget] : tab_order) {
    if (previous)
      setTabOrder(previous, widget);
    previous = widget;
  }

  // Also creates escape_, which update_escape uses without a test, so this must come before any
  // gesture or header change.
  create_keys();
  setAcceptDrops(true);  // a level file from a file manager
}

// Fills images_ in a fixed order that the rest of the window relies on: the cells first, row by
// row, so that a cell's index is its number in the level, then the palette from kFirstPaletteImage
// on, where index minus kFirstPaletteImage is the tile's code. Cells get no picture here; they
// stay empty until a level is shown, cleared or painted on.
void TForm1::create_images() {
  images_.reserve(kImageCount);
  for (int k = 0; k < kFirstPaletteImage; ++k) {
    auto* cell = new ui::Image(this);
    // Object names run on from the cells to the palette: cell 0 is Image33 and tile 0 is
    // Image1025.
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
    // Two digits with a leading zero: tile 7 is read from tile_07.xpm.
    tile->set_picture(picture(QString("tile_%1").arg(t, 2, 10, QChar('0'))));
    tile->setToolTip(text_of(level::kTileNames[static_cast<std::size_t>(t)]));
    tile->set_drag_automatic(true);  // a source only: no drag handlers
    images_.push_back(tile);
  }
}

// Makes the 40 check boxes and 4 scroll bars by joining two tables on the control's number: the
// places here and the captions in the level code. The results of the searches are used untested,
// so each number must stand in both tables.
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
    // Fires for changes made by code as well; setting_controls_ tells header_changed to pass over
    // those.
    connect(box, &QCheckBox::toggled, this, &TForm1::header_changed);
    // Indexed by the box's own number, so slot 0 stays empty.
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
    // A drag of the thumb is one step, from its press to its release.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
      if (!bar->isSliderDown())
        header_changed();
    });
    connect(bar, &QScrollBar::sliderReleased, this, &TForm1::header_changed);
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
    // The handler is copied into the lambda because the table is local and gone when this method
    // returns.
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

// The reverse of image(): the control's index in images_, or -1 for an object that is neither cell
// nor tile, such as a drag source from elsewhere. It compares pointers one by one, which is fast
// enough for a drop.
int TForm1::image_index(const QObject* control) const {
  auto found = std::find(images_.begin(), images_.end(), control);
  return found == images_.end() ? -1 : static_cast<int>(found - images_.begin());
}

// Numbers start at 1, as in the object names; any other number gives null.
QCheckBox* TForm1::check_box(int n) const {
  return n >= 1 && n <= 40 ? check_boxes_[static_cast<std::size_t>(n)] : nullptr;
}

QScrollBar* TForm1::scroll_bar(int n) const {
  return n >= 1 && n <= 4 ? scroll_bars_[static_cast<std::size_t>(n)] : nullptr;
}

void TForm1::Image1DragOver(QObject*, QObject*, bool& accept) {
  accept = true;
}

// Copies one cell or palette tile onto a cell. A drop on the palette, or from a control that is no
// image of the grid or palette, changes nothing.
void TForm1::Image1DragDrop(QObject* sender, QObject* source) {
  int target = image_index(sender);
  int from = image_index(source);
  if (target < 0 || target >= kFirstPaletteImage || from < 0)
    return;
  // The source's own picture, as the drop copies it: a cell not yet shown gives its empty one.
  images_[static_cast<std::size_t>(target)]->set_picture(
      images_[static_cast<std::size_t>(from)]->picture());
  // A cell gives the code the history holds for it; a palette tile's code is its distance from the
  // first one, so the sixth tile gives 5.
  level::TileCode code = from < kFirstPaletteImage
                             ? history_.level().cells[static_cast<std::size_t>(from)]
                             : static_cast<level::TileCode>(from - kFirstPaletteImage);
  // Only MazeCells is brought up to date. show_change would draw the cell from its code and so
  // replace the picture just copied.
  refresh_cells(history_.set_cell(static_cast<std::size_t>(target), code));
  update_level_info();
}

void TForm1::BitBtn1Click(QObject*) {
  if (OpenDialog1.execute())
    load_chosen_level();
}

// Goes through the dialog's file name, which is where load_chosen_level looks, so a level opened
// by name takes the same path as one chosen by hand.
void TForm1::open_level(const QString& name) {
  OpenDialog1.set_file_name(name);
  load_chosen_level();
}

// Asks before loading a file that by its name and size is hardly a level. The result is false only
// when the user declines; a load that fails afterwards has shown its own error box and still gives
// true.
bool TForm1::open_dropped_level(const QString& name) {
  const files::Located located = files::locate_file(QFile::encodeName(name).toStdString());
  const QString shown = QFileInfo(name).fileName();
  // A file that was not found skips the question and goes on to the load, which reports the error.
  if (located.found && rom::plainly_no_level_file(shown.toStdString(), located.size)) {
    const QString size = QLocale(QLocale::English, QLocale::UnitedStates)
                             .toString(static_cast<qulonglong>(located.size));
    const QString question =
        shown + " is " + size + " bytes and not named .lvl: it is probably no level file.";
    // A 500-byte file gets the first text, since load_chosen_level turns down an incomplete read;
    // one of 8,192 bytes gets the second.
    const QString what = located.size < level::kFileSize
                             ? "Load will refuse it: a level file has 1003 bytes."
                             : "Load takes its first 1003 bytes; Undo brings the level back.";
    if (!ui::ask_to_go_on(this, question, what, "Load"))
      return false;
  }
  open_level(name);
  return true;
}

// Puts the file's name before the error text.
void TForm1::open_start_level(const QString& name) {
  OpenDialog1.set_file_name(name);
  load_chosen_level(name + ": ");
}

// Reads the file named in OpenDialog1 and shows it. Both failures return before the level, its
// history, level_file_ or the note is touched, so the user keeps what was on the screen.
void TForm1::load_chosen_level(const QString& prefix) {
  const QString name = OpenDialog1.file_name();
  const QString shown = QFileInfo(name).fileName();
  // Read only: a level file that may not be written loads all the same.
  std::string path = QFile::encodeName(name).toStdString();
  // The file's real size is needed further down, because the read itself hands over only a level's
  // worth of bytes and cannot tell a longer file from an exact one.
  const files::Located located = files::locate_file(path);
  rom::Result<rom::LevelFileRead> read = files::read_level_file(path);
  if (!read) {
    ui::show_error(
        this, prefix + ui::io_error_message(read.error()),
        text_of(ui::io_error_advice(read.error(), ui::FileUse::kRead, shown.toStdString())));
    return;
  }
  // Checked whole before anything changes, so a short file leaves no half-loaded level.
  if (!read.value().complete()) {
    const rom::LevelFault fault{rom::LevelFault::Kind::kSize, read.value().present};
    ui::show_error(this, prefix + text_of(ui::kReadBeyondEnd),
                   shown + ": " + text_of(fault.text()) + ".");
    return;
  }
  // Done before show_level, whose update_level_info already reports the new level to the browser.
  if (maze_browser_)
    maze_browser_->forget_target();
  // The result decides whether the note may promise an Undo: reloading the level already on the
  // screen leaves nothing to undo.
  const bool changed = show_level(level::parse_level(read.value().bytes));
  follow_file(name);
  // Set after show_level, which clears the note of the load before.
  if (auto loose = rom::loose_level_load(read.value().bytes, located.size))
    load_note_ = load_note_text(shown, *loose, changed);
  // show_level has refreshed the windows once already, but with the old file name and no note.
  update_level_info();
}

void TForm1::BitBtn2Click(QObject*) {
  save_level();
}

// Always asks for a name. False means the user cancelled or the write failed; closeEvent passes
// this answer on, so the two must not be reported as a save.
bool TForm1::save_level() {
  if (!SaveDialog1.execute())
    return false;
  return write_level(SaveDialog1.file_name());
}

// Writes to the file the level came from or was last saved to. After a Clear, or for a level from
// a set, there is none and the user is asked.
bool TForm1::save_in_place() {
  if (level_file_.isEmpty())
    return save_level();
  return write_level(level_file_);
}

bool TForm1::write_level(const QString& name) {
  std::string path = QFile::encodeName(name).toStdString();
  // The bytes come from the check boxes, scroll bars and MazeCells, not from the history, so the
  // screen's copy must be in step with it at this point.
  level::LevelFile bytes = level::serialize_level(level_on_screen());
  if (std::optional<files::WriteError> failed = files::write_file(path, bytes)) {
    ui::show_write_error(this, *failed);
    return false;
  }
  // Only after the write has succeeded: a failed one leaves the level counted as changed, and the
  // file name as it was.
  history_.mark_saved();
  follow_file(name);
  update_level_info();
  return true;
}

// Makes this file the target of Ctrl+S and its folder the one where the save dialog starts.
void TForm1::follow_file(const QString& name) {
  level_file_ = name;
  SaveDialog1.set_folder(QFileInfo(name).absolutePath());
}

void TForm1::level_from_set(const QString& folder) {
  // With no file name, Ctrl+S asks where to save and does not overwrite the level file opened
  // earlier.
  level_file_.clear();
  SaveDialog1.set_folder(folder);
  update_level_info();
}

// Empties the grid and unticks all 40 check boxes, but keeps the four scroll bar values: the
// header is taken from the screen and only its single bits are cleared. The level is not marked as
// saved, so closing can still ask about it.
void TForm1::BitBtn3Click(QObject*) {
  finish_gesture();
  level::Level cleared;
  cleared.header = header_on_screen();
  for (const level::HeaderBit& bit : level::kHeaderBits)
    level::set_header_bit(cleared.header, bit, false);
  // Through the history, so the old level can be brought back by undo.
  history_.replace(cleared);

  // Without this, each box that loses its tick would call header_changed and put its own
  // half-cleared header into the history.
  setting_controls_ = true;
  for (int n = 1; n <= 40; ++n)
    check_box(n)->setChecked(false);
  setting_controls_ = false;
  // Every cell, unchanged ones too: a cell not yet shown takes the floor's picture.
  const QPixmap& floor = images_[kFirstPaletteImage + level::kFloor]->picture();
  // The pictures are set without a repaint each; the single update of kGridArea below paints them
  // together.
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    images_[k]->set_picture_unpainted(floor);
  MazeCells = history_.level().cells;
  update(kGridArea);
  // Forgets the file, so that Ctrl+S cannot write the emptied level over it without asking.
  level_file_.clear();
  load_note_.clear();
  update_level_info();
}

// Replaces the level on the screen and returns whether that changed anything. Tile codes must lie
// within the palette, since each cell takes its picture from the palette image at its code.
bool TForm1::show_level(const level::Level& level) {
  finish_gesture();
  load_note_.clear();
  bool changed = !history_.replace(level).empty();
  // What the user's file holds now: closing asks nothing until the level changes again.
  history_.mark_saved();
  show_header(level.header);
  MazeCells = history_.level().cells;
  for (std::size_t k = 0; k < level::kCellCount; ++k)
    images_[k]->set_picture_unpainted(images_[kFirstPaletteImage + MazeCells[k]]->picture());
  update(kGridArea);
  update_level_info();
  return changed;
}

// Builds a header from the controls alone, bit by bit and field by field, starting from a fresh
// one. It is the counterpart of show_header, and both walk the same two tables.
level::LevelHeader TForm1::header_on_screen() const {
  level::LevelHeader header;
  for (const level::HeaderBit& bit : level::kHeaderBits) {
    level::set_header_bit(header, bit, check_box(bit.check_box)->isChecked());
  }
  for (const level::NibbleField& field : level::kNibbleFields) {
    level::set_nibble(header, field, scroll_bar(field.scroll_bar)->value());
  }
  return header;
}

level::Level TForm1::level_on_screen() const {
  level::Level level;
  level.header = header_on_screen();
  for (std::size_t k = 0; k < level::kCellCount; ++k) {
    level.cells[k] = level::editor_cell(MazeCells[k]);
  }
  return level;
}

void TForm1::BitBtn4Click(QObject*) {
  // Without a box the button and F1 do nothing.
  if (!about_box_)
    return;
  about_box_->show();
  // show() does nothing for a box that is already open behind another window, so it is raised and
  // given the focus as well.
  about_box_->raise();
  about_box_->activateWindow();
}

// Made on first use and kept from then on. maze_browser_ is assigned before set_budget_source,
// which calls update_level_info at once and can so reach the lambda through it.
MazeBrowser& TForm1::maze_browser() {
  if (!maze_browser_) {
    maze_browser_ = new MazeBrowser(this);
    // update_level_info tells the browser of the change first, so its line is for this level.
    set_budget_source([this](const level::Level&) { return maze_browser_->budget_line(); });
  }
  return *maze_browser_;
}

void TForm1::create_keys() {
  add_key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { redo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { BitBtn1Click(nullptr); });
  // Ctrl+S writes to the known file, while the Save button always asks for a name.
  add_key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save_in_place(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { BitBtn3Click(nullptr); });
  add_key(QKeySequence(Qt::Key_F1), [this] { BitBtn4Click(nullptr); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { maze_browser().choose_set(); });
  add_key(QKeySequence(Qt::Key_X), [this] { turn_brush(level::Turn::kMirrorLeftRight); });
  add_key(QKeySequence(Qt::Key_Y), [this] { turn_brush(level::Turn::kMirrorTopBottom); });
  add_key(QKeySequence(Qt::Key_Z), [this] { turn_brush(level::Turn::kClockwise); });
  add_key(QKeySequence(Qt::SHIFT | Qt::Key_Z), [this] { turn_brush(level::Turn::kAnticlockwise); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy_brush(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste_brush(); });
  add_key(QKeySequence(Qt::Key_F2), [this] { toggle_level_info(); });
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Enabled only while there is something for Esc to end; update_escape decides. While disabled,
  // the shortcut leaves the key to others.
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &TForm1::escape_pressed);
}

void TForm1::add_key(const QKeySequence& keys, std::function<void()> command) {
  // The window owns the shortcut, so nothing has to delete it.
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, this, std::move(command));
}

// Takes the whole header from the controls after a user's change to any one of them. An open
// gesture is finished first, so its painting is closed before the header goes into the history.
void TForm1::header_changed() {
  if (setting_controls_)
    return;
  finish_gesture();
  history_.set_header(header_on_screen());
  update_level_info();
}

// Carries a change from the history to the screen: MazeCells first, because the pictures are
// looked up from it, then the header controls. An empty change repaints nothing and tells no
// window.
void TForm1::show_change(const level::Change& change) {
  refresh_cells(change);
  QRect dirty;
  for (std::uint16_t k : change.cells) {
    images_[k]->set_picture_unpainted(images_[kFirstPaletteImage + MazeCells[k]]->picture());
    // The rectangles grow into one that encloses them all. Cells 0 and 33 lie diagonally next to
    // each other and give 32 x 32 pixels at (8, 24), repainted in one go.
    dirty |= cell_rect(level::grid_point(k));
  }
  if (!dirty.isEmpty())
    update(dirty);
  if (change.header)
    show_header(history_.level().header);
  if (!change.empty())
    update_level_info();
}

void TForm1::refresh_cells(const level::Change& change) {
  const level::Cells& cells = history_.level().cells;
  for (std::uint16_t k : change.cells)
    MazeCells[k] = cells[k];
}

// The guard is needed because setChecked and setValue send the same signals as the user. The first
// changed control would otherwise write a header, half old and half new, back into the history.
void TForm1::show_header(const level::LevelHeader& header) {
  setting_controls_ = true;
  for (const level::HeaderBit& bit : level::kHeaderBits)
    check_box(bit.check_box)->setChecked(level::header_bit(header, bit));
  for (const level::NibbleField& field : level::kNibbleFields)
    scroll_bar(field.scroll_bar)->setValue(level::nibble(header, field));
  setting_controls_ = false;
}

void TForm1::undo() {
  // A stroke still under way is closed first, so the undo meets a complete step.
  finish_gesture();
  show_change(history_.undo());
}

void TForm1::redo() {
  finish_gesture();
  show_change(history_.redo());
}

void TForm1::mousePressEvent(QMouseEvent* event) {
  const Qt::MouseButton button = event->button();
  // Only a lone right or middle button starts a gesture. With another button already held,
  // buttons() holds both and the press is left to the base class.
  if ((button != Qt::RightButton && button != Qt::MiddleButton) || event->buttons() != button) {
    QWidget::mousePressEvent(event);
    return;
  }
  // No other button is down here, so a gesture still open is one whose release never arrived.
  finish_gesture();
  gesture_button_ = button;
  Qt::KeyboardModifiers keys = event->modifiers();
  // The global position is mapped to this window, so the result does not depend on which child the
  // pointer was over.
  level::Press press{button == Qt::RightButton ? level::Button::kRight : level::Button::kMiddle,
                     {(keys & Qt::ShiftModifier) != 0, (keys & Qt::ControlModifier) != 0},
                     pointer_at(mapFromGlobal(event->globalPosition().toPoint()))};
  level::Change painted = gestures_.press(history_, press);
  level::Gesture gesture = gestures_.gesture();
  if (gesture == level::Gesture::kNone) {
    QWidget::mousePressEvent(event);
    return;
  }
  update_escape();
  // The stamp's outline would stand in the way of a pick, rectangle, fill or capture.
  if (gesture != level::Gesture::kStroke && gesture != level::Gesture::kStamp)
    hide_preview();
  show_outline();
  // A press may have painted already, before the mouse moves.
  show_change(painted);
  event->accept();
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
  level::Pointer pointer = pointer_at(mapFromGlobal(event->globalPosition().toPoint()));
  std::optional<level::GridPoint> hover;
  if (level::on_grid(pointer.cell))
    hover = pointer.cell;
  level::Gesture gesture = gestures_.gesture();
  // True only when the pointer crosses into another cell or on or off the grid, so moves within
  // the same 16 x 16 pixels do not refresh the side windows.
  if (hover != hover_) {
    hover_ = hover;
    if (gesture == level::Gesture::kNone || gesture == level::Gesture::kStamp)
      show_preview(pointer.cell);
    update_level_info();
  }
  if (gesture == level::Gesture::kNone) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  show_change(gestures_.move(history_, pointer));
  show_outline();
  event->accept();
}

void TForm1::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing some other button during a gesture does not end it.
  if (event->button() != gesture_button_ || gestures_.gesture() == level::Gesture::kNone) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  level::Pointer pointer = pointer_at(mapFromGlobal(event->globalPosition().toPoint()));
  // A copy, because the release may give gestures_ another brush and brush_changed needs the old
  // one to compare with.
  level::Brush before = gestures_.brush();
  level::GestureEnd end = gestures_.release(history_, pointer);
  show_change(end.change);
  if (gestures_.brush() != before)
    brush_changed(before);
  finish_gesture();
  // The preview was hidden for most gestures and a capture may just have made a stamp, so it is
  // shown anew where the pointer is now.
  show_preview(pointer.cell);
  event->accept();
}

// Ends the gesture and keeps what it has done. Many callers use this without knowing whether one
// is open, so it has to work with none as well.
void TForm1::finish_gesture() {
  gestures_.finish(history_);
  if (outline_)
    outline_->hide();
  update_escape();
}

// Unlike finish_gesture, this takes back what the gesture did, and the change that undoes it has
// to be shown.
void TForm1::cancel_gesture() {
  show_change(gestures_.cancel(history_));
  if (outline_)
    outline_->hide();
  update_escape();
}

// One press does one thing: during a gesture Esc cancels it and keeps the stamp; with none open it
// drops the stamp and leaves the tile as the brush.
void TForm1::escape_pressed() {
  if (gestures_.gesture() != level::Gesture::kNone) {
    cancel_gesture();
    return;
  }
  gestures_.set_brush({brush(), std::nullopt});
  hide_preview();
  update_escape();
  update_level_info();
}

void TForm1::update_escape() {
  level::Gesture gesture = gestures_.gesture();
  // With no gesture, Esc is wanted only for a stamp to drop; during one it is wanted unless the
  // gesture is kIgnored, which has nothing to cancel.
  escape_->setEnabled(gesture == level::Gesture::kNone ? stamp().has_value()
                                                       : gesture != level::Gesture::kIgnored);
}

void TForm1::set_stamp(level::Stamp stamp) {
  gestures_.set_brush({brush(), std::move(stamp)});
  update_escape();
  // The pointer may be resting on a cell, and without this the new stamp's outline would wait for
  // the next move.
  if (hover_)
    show_preview(*hover_);
  update_level_info();
}

void TForm1::turn_brush(level::Turn turn) {
  level::Brush before = gestures_.brush();
  gestures_.set_brush(level::turned(before, turn));
  // The brush is already turned here. Setting the same stamp again refreshes its outline, the Esc
  // key and the side windows; a plain tile gets this from brush_changed.
  if (stamp())
    set_stamp(*stamp());
  else
    brush_changed(before);
}

// The stamp goes to the clipboard as plain text, which paste_brush can read back.
void TForm1::copy_brush() {
  level::Stamp copied = level::copied_stamp(gestures_.brush(), history_.level());
  QGuiApplication::clipboard()->setText(QString::fromStdString(level::stamp_text(copied)));
}

void TForm1::paste_brush() {
  std::string text = QGuiApplication::clipboard()->text().toStdString();
  auto read = level::parse_stamp_text(text);
  // Text that is no stamp is refused with its reason, and the brush stays as it was.
  if (auto* refused = std::get_if<level::StampTextError>(&read)) {
    ui::show_error(this, "The clipboard holds no stamp: " + text_of(refused->problem));
    return;
  }
  set_stamp(std::get<level::Stamp>(std::move(read)));
}

// Draws the outline where the stamp would land if put down at this cell. For a point off the grid,
// or a brush without a stamp, it hides the outline, so callers need not test for either.
void TForm1::show_preview(level::GridPoint point) {
  level::Preview preview;
  if (level::on_grid(point))
    preview = gestures_.preview(point);
  if (preview.kind != level::Preview::Kind::kStamp || preview.area.empty()) {
    hide_preview();
    return;
  }
  if (!preview_) {
    preview_ = new Outline(this);
    preview_->setObjectName("StampPreview");
  }
  QRect covered = area_rect(preview.area);
  if (preview_->geometry() != covered)
    preview_->setGeometry(covered);
  preview_->raise();
  // A child made after its window is on the screen stays hidden until it is shown.
  preview_->show();
}

void TForm1::hide_preview() {
  if (preview_)
    preview_->hide();
}

void TForm1::leaveEvent(QEvent* event) {
  // During a gesture the pressed control keeps receiving the mouse outside the window, so the
  // hover cell and preview are left for the moves and the release to settle.
  if (gestures_.gesture() == level::Gesture::kNone) {
    hide_preview();
    if (hover_) {
      hover_.reset();
      update_level_info();
    }
  }
  QWidget::leaveEvent(event);
}

// The window is placed only when first made, to the right of this one: a frame 906 wide at x = 23
// puts it at x = 929. Later calls just hide or show it, so it stays where the user has moved it.
void TForm1::toggle_level_info() {
  if (!level_info_) {
    level_info_ = new TLevelInfo(this);
    level_info_->move(pos() + QPoint(frameGeometry().width(), 0));
    // Not over the maze browser, which stands beside this window where there is room.
    if (maze_browser_ && maze_browser_->isVisible() &&
        maze_browser_->frameGeometry().intersects(level_info_->frameGeometry())) {
      const QScreen* shown_on = screen();
      level_info_->move(place_beside(frameGeometry(), level_info_->frameGeometry().size(),
                                     shown_on ? shown_on->availableGeometry() : QRect(),
                                     maze_browser_->frameGeometry()));
    }
  }
  if (level_info_->isVisible()) {
    level_info_->hide();
    return;
  }
  // Shown before it is filled, because update_level_info passes over a hidden window.
  level_info_->show();
  update_level_info();
}

void TForm1::set_budget_source(std::function<QString(const level::Level&)> source) {
  budget_source_ = std::move(source);
  update_level_info();
}

// Called after each change that the side windows may show. The browser is told even while the
// information window is closed, so the early return has to come after it.
void TForm1::update_level_info() {
  if (maze_browser_)
    maze_browser_->level_changed();
  if (!level_info_ || !level_info_->isVisible())
    return;
  QString file = "File: none (Ctrl+S asks for a name)";
  if (!level_file_.isEmpty()) {
    file = "File: " + QFileInfo(level_file_).fileName() +
           (history_.changed_since_saved() ? " (the level differs from it; Ctrl+S saves it there)"
                                           : " (the level is as in the file)");
  }
  level_info_->show_file(file, load_note_);
  const level::Level& now = history_.level();
  // The budget line is optional: without a source the window gets an empty text.
  level_info_->show_info(
      info::level_info(now, hover_, gestures_.brush().placed(), stamp().has_value()),
      budget_source_ ? budget_source_(now) : QString());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closes an open stroke first, so that its painting counts when the history is asked for unsaved
  // changes.
  finish_gesture();
  ui::close_keeping_work(event, this, history_.changed_since_saved(),
                         "Save changes to the level before closing?",
                         [this] { return save_level(); });
}

void TForm1::show_outline() {
  // Given no point, gestures_ describes the gesture under way, not a stamp held over a cell. Only
  // rectangles, captures and picks are outlined here; stamps have their own outline, preview_.
  const level::Preview preview = gestures_.preview(std::nullopt);
  using Kind = level::Preview::Kind;
  const bool outlined = preview.kind == Kind::kRectangle || preview.kind == Kind::kCapture ||
                        preview.kind == Kind::kPick;
  if (!outlined || preview.area.empty()) {
    if (outline_)
      outline_->hide();
    return;
  }
  if (!outline_) {
    outline_ = new Outline(this);
    outline_->setObjectName("Outline");
  }
  QRect covered = area_rect(preview.area);
  // Skipped while the drag stays within the same cells, which saves a geometry change on each
  // small move.
  if (outline_->geometry() != covered)
    outline_->setGeometry(covered);
  outline_->raise();
  outline_->show();
}

// Brings the screen in line after the brush was changed, doing only what the difference from the
// old one calls for: a new cursor touches each grid cell, so it is set only when the tile itself
// is another. If the stamp has gone, show_preview hides its outline.
void TForm1::brush_changed(const level::Brush& before) {
  if (brush() != before.tile)
    show_brush_cursor();
  if (stamp() != before.stamp) {
    update_escape();
    if (hover_)
      show_preview(*hover_);
  }
  update_level_info();
}

void TForm1::enterEvent(QEnterEvent* event) {
  // The cells take the brush's cursor when the pointer first comes to the window, not at start:
  // giving a thousand controls a cursor is a measurable part of the first frame.
  if (!brush_cursor_shown_)
    show_brush_cursor();
  QWidget::enterEvent(event);
}

void TForm1::show_brush_cursor() {
  brush_cursor_shown_ = true;
  QPixmap tile = images_[static_cast<std::size_t>(kFirstPaletteImage + brush())]->picture();
  // Whole factors only, without smoothing, as the tiles themselves are drawn.
  int factor = std::max(1, qRound(devicePixelRatioF()));
  if (factor > 1) {
    tile = tile.scaled(tile.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    tile.setDevicePixelRatio(factor);
  }
  // The hot spot is the middle of the tile, (8, 8).
  QCursor cursor(tile, kCell / 2, kCell / 2);
  for (int k = 0; k < kFirstPaletteImage; ++k)
    images_[static_cast<std::size_t>(k)]->setCursor(cursor);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Entering and moving follow the same rule, so the answer cannot differ between them.
  dragMoveEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  // Only ever a copy: a move would let the file manager delete the file it dropped.
  if (dropped_level_file(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  std::optional<QString> path = dropped_level_file(event->mimeData());
  if (!path) {  // Qt delivers a drop only where the drag's enter and moves were taken
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // After the drop has been answered, so an error box does not keep the file manager waiting.
  QTimer::singleShot(0, this, [this, name = *path] { open_dropped_level(name); });
}

}  // namespace tilewright
