/*
 * Lets the user view the mazes of a ROM set as thumbnails, load one into the editor window and
 * store the edited level back as new image files. Both ways of opening, separate chip images or
 * one archive, end in show_set, which replaces the set, the planner, the decoded mazes and the
 * names together. The target box is the shared state: the budget line, the slot button and both
 * stores work on its maze. A store packs the level on screen first, then asks for names, writes
 * the files and shows the new set in place of the old, so a later store builds on it.
 */
#include "level_editor/MazeBrowser.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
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
#include "rom_common/maze_picture.h"
#include "rom_common/maze_stream.h"
#include "rom_deflate/zlib_inflater.h"
#include "rom_files/file_io.h"
#include "rom_files/folders.h"
#include "rom_files/image_files.h"
#include "rom_files/safe_writer.h"
#include "ui_common/error_box.h"
#include "ui_common/io_error_text.h"
#include "ui_common/text.h"

namespace tilewright {

namespace {

// The one inflater for the archives, both for opening one and for reopening the one a store has
// just written.
const codec::ZlibInflater kInflater;

constexpr int kMazeSide = level::kColumns;  // cells a thumbnail row, and rows: the wall row too
constexpr int kThumbnailSide = kMazeSide * kThumbnailCell;
// Each list item carries its maze number under this role, so the click, double-click and Enter
// handlers read the number from the item and need neither its row nor its caption.
constexpr int kNumberRole = Qt::UserRole;
// The largest chip image of a set: 5A or 5B as CHIP_MAKE writes them.
constexpr std::size_t kLargestChip = 2 * rom::kMazeChipSize;

// Positions, not just names: they index dialogs_, store_dialogs_, names_ and the outputs lists.
// The order 10A, 10B, 5A, 5B must therefore match the initialisers in the constructor and the
// labels in SlotStoreQuestion. store_dialogs_ has entries for the first two only.
enum Image { k10A, k10B, k5A, k5B };

// A maze whose images were not given is tested for first, since its decode result says nothing
// about the maze. The caption has at most one line break, which is what the caption height in
// build_thumbnails allows for, though a long place text may wrap.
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

// The file functions take names in the platform's file name encoding, which encodeName gives.
// Texts for messages are converted with toStdString instead, as UTF-8, so the two must not be
// mixed up.
std::string path_of(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

// The way out for a maze in 5A/5B, in this window's words.
QString maze_pair_remedy(packer::MazePairBlock block) {
  // Each text continues the packer's message, hence the colon or semicolon at its start; an empty
  // one adds nothing. Without a default case a compiler can point out a new enumerator that has no
  // text here.
  switch (block) {
    case packer::MazePairBlock::kNoMazeImages:
      return ": open the set with its 5A and 5B images to store it there";
    case packer::MazePairBlock::kNoSlotStarts:
      return "";
    case packer::MazePairBlock::kSlotsNotAllowed:
      return "; Store in 5A/5B slot… replaces it in its slot";
    case packer::MazePairBlock::kNewImagesLoseIt:
      return ": open the set with its 5A and 5B images to use a slot";
  }
  return "";
}

// A refusal of the packer as the error box says it, sentences two spaces apart. A bank without
// room is pointed at Store in 5A/5B slot… while a slot is free, unless that button refused it.
QString refusal_text(const packer::PackFailure& failure, bool slots_tried) {
  QString text = ui::text_of(failure.message);
  if (failure.blocked)
    text += maze_pair_remedy(*failure.blocked);
  for (const std::string& line : packer::advice_lines(failure)) {
    text += ".  " + ui::text_of(line);
    // Only a bank without room gets a hint about slots. The tests go from what blocks a slot to
    // what allows one: images not given, then no slot free, then a free slot the user has not
    // tried. With slots_tried set and a slot free, nothing is added, as the slot button would only
    // repeat its own refusal.
    if (failure.problem != packer::PackProblem::kNoRoom)
      continue;
    if (failure.maze_images_needed)
      text += ", or open the set with its 5A and 5B images for a 5A/5B slot";
    else if (failure.slots_free == 0)
      text += "; no 5A/5B slot is free";
    else if (!slots_tried)
      text += ", or Store in 5A/5B slot… puts it in a free slot";
  }
  return text;
}

// What became of a store, for the summary line.
QString stored_text(const packer::PackedSet& result, const QStringList& outputs, int number) {
  // The first entry is the maze just stored, because pack_on_screen hands the packer exactly one
  // replacement. For the same reason the first bank is taken further down, for a maze stored in
  // its bank.
  const packer::PackedMaze& stored = result.mazes.front();
  // An archive holds the whole set: its one name says where.
  const bool archive = outputs.size() == 1;
  const QString where =
      archive ? QFileInfo(outputs[0]).fileName()
              : QFileInfo(outputs[k10A]).fileName() + " and " + QFileInfo(outputs[k10B]).fileName();
  // Tested before the slot and bank texts, since an unchanged maze gained neither a new slot nor
  // new stream bytes to report.
  if (stored.unchanged)
    return QString("Maze %1 is unchanged; %2 hold the set as it was.").arg(number).arg(where);
  if (stored.slot && archive) {
    return QString("Maze %1 stored in 5A/5B slot %2 of %3.")
        .arg(number)
        .arg(*stored.slot)
        .arg(where);
  }
  // Here outputs must have four names: a maze in a slot changes the 5A/5B pair, and its entry
  // still lies in 10A/10B, which is what "where" names.
  if (stored.slot) {
    return QString("Maze %1 stored in 5A/5B slot %2 of %3 and %4, its entry in %5.")
        .arg(number)
        .arg(*stored.slot)
        .arg(QFileInfo(outputs[k5A]).fileName(), QFileInfo(outputs[k5B]).fileName(), where);
  }
  const packer::BankSpace& bank = result.banks.front();
  QString text = QString(
                     "Maze %1 stored in %2: %3 stream bytes; its bank (mazes %4 to %5) has "
                     "%6 bytes free.")
                     .arg(number)
                     .arg(where)
                     .arg(stored.stream_bytes)
                     .arg(bank.bank.first_maze)
                     .arg(bank.bank.last_maze)
                     .arg(bank.free());
  if (!bank.reencoded.empty()) {
    // Adds up what each re-encoded maze gave back. Two mazes that gain 5 and 3 bytes are listed by
    // number with "freeing 8 bytes".
    std::size_t gain = 0;
    QStringList again;
    for (const packer::ReencodedMaze& maze : bank.reencoded) {
      gain += maze.gain();
      again << QString::number(maze.maze);
    }
    text += QString(" Mazes %1 were re-encoded to make room, freeing %2 bytes.")
                .arg(again.join(", "))
                .arg(gain);
  }
  QStringList moved;
  for (const std::string& line : packer::moved_lines(result))
    moved << QString::fromStdString(line);
  if (!moved.isEmpty())
    text += " " + moved.join("; ") + ".";
  return text;
}

}  // namespace

// Draws the maze as palette indexes and turns them into an RGB image, cell_pixels screen pixels to
// a cell. A size out of range is brought into it: 0 becomes 1, and anything above kTilePixels
// becomes kTilePixels, the tile's full size.
QImage maze_thumbnail(const level::Cells& cells, int cell_pixels) {
  cell_pixels = std::clamp(cell_pixels, 1, level::kTilePixels);
  // Filled at the first call and kept, so drawing a whole set converts the palette once. Every
  // pixel index that draw_maze gives must be below kPaletteSize, as the lookup in the loop does no
  // check of its own.
  static const std::array<QRgb, level::kPaletteSize> colours = [] {
    std::array<QRgb, level::kPaletteSize> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      const level::Colour& c = level::tile_palette()[i];
      rgb[i] = qRgb(c.red, c.green, c.blue);
    }
    return rgb;
  }();
  const rom::IndexedImage picture = rom::draw_maze(cells, cell_pixels);
  // The width serves as the height too: with the wall row the picture is square.
  const int side = static_cast<int>(picture.width);
  QImage image(side, side, QImage::Format_RGB32);
  // Once: scanLine() on an image that may be shared checks for a copy at every call.
  uchar* bits = image.bits();
  // Rows of a QImage may be padded, so the step from one row to the next is bytesPerLine and not
  // side times the pixel size. The indexed picture has no padding, hence y * side there.
  const qsizetype line_bytes = image.bytesPerLine();
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + y * line_bytes);
    const std::uint8_t* indices = picture.pixels.data() + static_cast<std::size_t>(y * side);
    for (int x = 0; x < side; ++x)
      line[x] = colours[indices[x]];
  }
  return image;
}

// Gives either the opened set or a text ready for the error box. Each name goes in twice, encoded
// for opening the file and as UTF-8 for messages. The set may come with a warning, which the
// caller has to show.
std::variant<rom::OpenedSet, QString> read_set_files(const QStringList& names) {
  std::vector<std::string> paths, shown;
  for (const QString& name : names) {
    paths.push_back(path_of(name));
    shown.push_back(name.toStdString());
  }
  const files::SetImageReader reader =
      files::set_image_file_reader([](const std::string& path, const rom::IoError& error) {
        return ui::io_error_text(error.code, ui::folder_of_exists(path));
      });
  auto read = files::read_rom_set(paths, reader, shown);
  if (!read)
    return ui::text_of(read.error());
  return std::move(read).value();
}

// Whether a file is a zip archive, by its first bytes.
bool names_archive(const QString& name) {
  // A file that cannot be read, or has fewer than four bytes, counts as no archive. open_other_set
  // then goes on to ask for 10B, and the reading of the set reports what is wrong with the file.
  auto prefix = files::read_prefix(path_of(name), 4);
  return prefix && prefix.value().present == 4 && rom::is_zip(prefix.value().bytes);
}

// The same reading for callers that want the set alone: the warning an opened set may carry is
// dropped here, while read_and_show displays it.
std::variant<rom::RomSet, QString> read_rom_set(const QStringList& names) {
  auto read = read_set_files(names);
  if (auto* problem = std::get_if<QString>(&read))
    return *problem;
  return std::get<rom::OpenedSet>(std::move(read)).set;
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
  // The order of these calls matters: build_controls makes budget_, which the layout takes below,
  // and build_thumbnails makes the list. The list's handlers use target_box_, which does not exist
  // until build_controls has run, so nothing may select a thumbnail in between.
  title_dialogs();
  build_thumbnails();
  QHBoxLayout* buttons = build_controls();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(thumbnails_, 1);
  layout->addWidget(budget_);
  layout->addLayout(buttons);
  add_keys();

  // Six columns of thumbnails with room for the frame and the scroll bar. Over the main window
  // until it is first brought up (its file dialogs open there too), then beside it.
  resize(6 * (kThumbnailSide + 16) + 64, 640);
  move(form->pos() + QPoint(32, 32));
}

// Asks for one folder and four file names in a single dialog, and says below them which files
// already exist. That line is the only word about replacing: Save accepts at once, without a
// further question.
SlotStoreQuestion::SlotStoreQuestion(QWidget* parent, const QString& folder,
                                     const QStringList& names)
    : QDialog(parent) {
  setObjectName("SlotStoreQuestion");
  setWindowTitle("Store in 5A/5B slot");
  auto* form = new QFormLayout;
  folder_ = new QLineEdit(folder, this);
  folder_->setObjectName("Folder");
  folder_->setMinimumWidth(360);  // room for a whole path
  auto* choose = new QPushButton("Choose…", this);
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, "Folder for the new images", folder_->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // A cancelled folder dialog gives an empty text, and the folder typed so far stays.
    if (!chosen.isEmpty())
      folder_->setText(chosen);
  });
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_, 1);
  folder_row->addWidget(choose);
  form->addRow("Folder", folder_row);
  const char* const labels[] = {"New 10A", "New 10B", "New 5A", "New 5B"};
  // The fields keep the order of enum Image, so outputs() can be indexed with it. A list with
  // fewer than four names leaves the remaining fields empty, as value() gives an empty text past
  // the end.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    names_[i] = new QLineEdit(names.value(static_cast<qsizetype>(i)), this);
    // Adding 4 to the label skips "New ", so the field labelled "New 10A" gets the object name
    // "Name10A". A label with another beginning would break these names.
    names_[i]->setObjectName(QString("Name%1").arg(labels[i] + 4));
    form->addRow(labels[i], names_[i]);
    // Connected only now that the field has its text: update_replaced reads all four fields and
    // writes to replaced_, and some of them are not made yet at this point.
    connect(names_[i], &QLineEdit::textChanged, this, &SlotStoreQuestion::update_replaced);
  }
  connect(folder_, &QLineEdit::textChanged, this, &SlotStoreQuestion::update_replaced);
  replaced_ = new QLabel(this);
  replaced_->setObjectName("Replaced");
  replaced_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(replaced_);
  layout->addWidget(buttons);
  // Fills the line for the names offered at the start, since the signals report later edits only.
  update_replaced();
}

// The four full names in the order 10A, 10B, 5A, 5B, put together from the fields as they stand
// now. write_chips and stored_text pick from them by enum Image.
QStringList SlotStoreQuestion::outputs() const {
  QStringList outputs;
  for (const QLineEdit* name : names_) {
    outputs << QString::fromStdString(
        files::name_in_folder(folder_->text().toStdString(), name->text().toStdString()));
  }
  return outputs;
}

QString SlotStoreQuestion::replaced_text() const {
  return replaced_->text();
}

// Runs at every edit of the folder or a name and looks on the disk each time, so the line speaks
// of the files as they were at the last edit, not at the moment of Save.
void SlotStoreQuestion::update_replaced() {
  QStringList there;
  const QStringList names = outputs();
  for (qsizetype i = 0; i < names.size(); ++i) {
    // Looked up by the full name but listed by the name in the field, which is short enough to
    // read in the line.
    if (files::locate_file(path_of(names[i])).found)
      there << names_[static_cast<std::size_t>(i)]->text();
  }
  if (there.isEmpty())
    replaced_->setText("No file of these names is in the folder.");
  else if (there.size() == 1)
    replaced_->setText(there.front() + " is there and would be replaced.");
  else
    replaced_->setText(there.join(", ") + " are there and would be replaced.");
}

// Finds a place for a window of size frame next to the editor: to its right, else its left, else
// below, the first that lies wholly on the screen and clear of taken. With none free, or no screen
// known, the window goes over the editor, shifted by 32 pixels each way.
QPoint place_beside(const QRect& editor, const QSize& frame, const QRect& screen,
                    const QRect& taken) {
  const QPoint over = editor.topLeft() + QPoint(32, 32);
  if (screen.isEmpty())
    return over;
  // Level with the editor's top, moved up when the window would hang over the lower edge. On a
  // screen 1080 high from 0, bottom() is 1079, so a frame 700 high starts at 380 at the latest,
  // even for an editor at 500. The inner max keeps the upper bound from falling below the lower
  // one, which clamp requires, when the frame is taller than the screen.
  const int top = std::clamp(editor.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - frame.height()));
  // A null taken rectangle intersects nothing, so it rules out no place.
  auto free = [&](QPoint at) {
    const QRect place(at, frame);
    return screen.contains(place) && !place.intersects(taken);
  };
  // QRect's right() is left + width - 1, hence the + 1. An editor at 100, 800 wide, has right()
  // 899 and the window starts at 900. On the left a frame 600 wide would start at -500, which a
  // screen beginning at 0 turns down.
  const QPoint right{editor.right() + 1, top}, left{editor.left() - frame.width(), top};
  const QPoint below{editor.left(), editor.bottom() + 1};
  for (QPoint at : {right, left, below}) {
    if (free(at))
      return at;
  }
  return over;
}

void MazeBrowser::title_dialogs() {
  dialogs_[k10A].set_title("Open the 10A image");
  dialogs_[k10B].set_title("Open the 10B image");
  dialogs_[k5A].set_title("Open the 5A image, or cancel for a set without 5A/5B");
  dialogs_[k5B].set_title("Open the 5B image, or cancel for a set without 5A/5B");
  store_dialogs_[k10A].set_title("Save the new 10A image");
  store_dialogs_[k10B].set_title("Save the new 10B image");
  store_archive_dialog_.set_title("Save the new ROM set archive");
}

void MazeBrowser::build_thumbnails() {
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
  // Room for the two lines a caption may have, the number and "garbled" or the place of a maze
  // whose images were not given.
  const int caption_height = 2 * thumbnails_->fontMetrics().lineSpacing();
  // The 16 pixels beside the thumbnail are also in the constructor's width for six columns; change
  // both together, or the row no longer fits as meant.
  thumbnails_->setGridSize(QSize(kThumbnailSide + 16, kThumbnailSide + caption_height + 12));
  connect(thumbnails_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { load_maze(item->data(kNumberRole).toInt()); });
  // A thumbnail the user selects is the target; the one a new set starts on is not.
  connect(thumbnails_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    target_box_->setValue(item->data(kNumberRole).toInt());
  });
  // This serves the arrow keys. After show_set has cleared the list there is no previous item, so
  // its selection of the first row leaves the target alone. The focus test keeps out selections
  // made by code while the user is elsewhere.
  connect(thumbnails_, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* item, QListWidgetItem* previous) {
            if (item && previous && thumbnails_->hasFocus())
              target_box_->setValue(item->data(kNumberRole).toInt());
          });
  // Sends the list's key presses through eventFilter first, where Enter loads the current maze.
  thumbnails_->installEventFilter(this);  // Enter
}

// The summary and budget lines, and the row of the summary, the target maze and the buttons.
QHBoxLayout* MazeBrowser::build_controls() {
  summary_ = new QLabel(this);
  summary_->setObjectName("Summary");
  summary_->setWordWrap(true);
  budget_ = new QLabel(this);
  budget_->setObjectName("Budget");
  budget_->setWordWrap(true);  // never cut off at the window's edge
  auto* open = new QPushButton("Open ROM set…", this);
  open->setObjectName("OpenSet");
  connect(open, &QPushButton::clicked, this, &MazeBrowser::open_other_set);
  auto* maze_label = new QLabel("Maze", this);
  target_box_ = new QSpinBox(this);
  target_box_->setObjectName("StoreMaze");
  // Maze numbers start at 1, which leaves 0 as the value for no target. The box shows its minimum
  // as "none", and scroll_to_target, budget_text, refresh_budget and pack_on_screen each test for
  // it.
  target_box_->setRange(0, rom::kMazeCount);
  target_box_->setSpecialValueText("none");
  target_box_->setValue(0);
  maze_label->setBuddy(target_box_);
  // refresh_budget also switches store_in_slot_, which is made a few lines further on. The target
  // must not change before then, which is why the value is set above this connection.
  connect(target_box_, &QSpinBox::valueChanged, this, [this] { refresh_budget(); });
  store_ = new QPushButton("Store in ROM set…", this);
  store_->setObjectName("StoreInRomSet");
  store_->setEnabled(false);
  connect(store_, &QPushButton::clicked, this, &MazeBrowser::store_level);
  store_in_slot_ = new QPushButton("Store in 5A/5B slot…", this);
  store_in_slot_->setObjectName("StoreInSlot");
  // Off until refresh_budget finds a use for a slot, whereas store_ is switched on by the first
  // set shown.
  store_in_slot_->setEnabled(false);
  connect(store_in_slot_, &QPushButton::clicked, this, &MazeBrowser::store_level_in_slot);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  buttons->addWidget(maze_label);
  buttons->addWidget(target_box_);
  buttons->addWidget(store_);
  buttons->addWidget(store_in_slot_);
  buttons->addWidget(open);
  return buttons;
}

// The main window's keys for the history work here too: a maze loaded by mistake is undone
// without leaving the browser.
void MazeBrowser::add_keys() {
  auto add_key = [this](QKeySequence keys, std::function<void()> command) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, std::move(command));
  };
  add_key(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { choose_set(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { open_other_set(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { form_->undo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { form_->redo(); });
  add_key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { form_->redo(); });
}

QString MazeBrowser::summary() const {
  return summary_->text();
}

QString MazeBrowser::budget_line() const {
  return budget_->text();
}

int MazeBrowser::target_maze() const {
  return target_box_->value();
}

// The parent for message boxes. Until the first set has been read this window is hidden, and a box
// about a failed opening belongs over the main window the user is looking at.
QWidget* MazeBrowser::box_parent() {
  return isVisible() ? static_cast<QWidget*>(this) : form_;
}

// With a set open this only brings the window back; without one it asks for a set first. Another
// set is chosen with the button or Ctrl+O.
void MazeBrowser::choose_set() {
  if (!set_) {
    open_other_set();
    return;
  }
  bring_up();
}

void MazeBrowser::bring_up() {
  // Placed beside the editor once only, so that a window the user has since moved comes back where
  // it was left.
  if (!placed_) {
    placed_ = true;
    const QScreen* screen = form_->screen();
    move(place_beside(form_->frameGeometry(), frameGeometry().size(),
                      screen ? screen->availableGeometry() : QRect()));
  }
  show();
  raise();
  activateWindow();
  scroll_to_target();
}

void MazeBrowser::scroll_to_target() {
  const int target = target_box_->value();
  // Row n - 1 holds maze n, as show_set adds the items in the order of mazes_. A target of 0
  // scrolls nowhere.
  if (target >= 1 && target <= thumbnails_->count())
    thumbnails_->scrollToItem(thumbnails_->item(target - 1), QAbstractItemView::PositionAtCenter);
}

// Cancelling the 10A or 10B dialog gives the whole thing up and leaves the set shown as it is.
// Cancelling 5A or 5B goes on with two images: the pair counts only when both are chosen. The
// window comes up only once a set has been read, so a failure does not show an empty browser.
void MazeBrowser::open_other_set() {
  if (!dialogs_[k10A].execute())
    return;
  // An archive holds the whole set: no more images are asked for.
  const bool archive = names_archive(dialogs_[k10A].file_name());
  if (!archive && !dialogs_[k10B].execute())
    return;
  QStringList names{dialogs_[k10A].file_name()};
  if (archive) {
    if (read_and_show(names))
      bring_up();
    return;
  }
  names << dialogs_[k10B].file_name();
  if (dialogs_[k5A].execute() && dialogs_[k5B].execute())
    names << dialogs_[k5A].file_name() << dialogs_[k5B].file_name();
  if (!read_and_show(names))
    return;
  bring_up();
}

// Opens a set by name without dialogs, names in the order of enum Image. The dialogs take the
// names over, so the next Open starts from them. The window is not brought up; that is left to the
// caller.
bool MazeBrowser::open_set(const QStringList& names) {
  for (qsizetype i = 0; i < names.size() && i < 4; ++i)
    dialogs_[static_cast<std::size_t>(i)].set_file_name(names[i]);
  return read_and_show(names);
}

bool MazeBrowser::read_and_show(const QStringList& names) {
  // A single name means an archive, whatever the file holds; separate images come as two names or
  // four.
  if (names.size() == 1)
    return read_archive_and_show(names[0]);
  archive_.reset();
  auto read = read_set_files(names);
  if (auto* problem = std::get_if<QString>(&read)) {
    ui::show_error(box_parent(), *problem);
    return false;
  }
  rom::OpenedSet& set_read = std::get<rom::OpenedSet>(read);
  show_set(std::move(set_read.set), names);
  // A new set starts without a target, so a number left from the set before cannot make Store
  // replace a maze the user never picked in this one.
  target_box_->setValue(0);
  // A warning, never a silent swap: the set is shown as the user named it.
  if (set_read.warning)
    ui::show_error(box_parent(), ui::text_of(*set_read.warning));
  return true;
}

// Asks which member is the role of a refusal that lists candidates; nothing when cancelled.
std::optional<rom::RoleSaid> MazeBrowser::ask_member(const rom::ArchiveRefusal& refusal) {
  const QString role = QString::fromStdString(std::string(rom::chip_label(refusal.set.role)));
  QStringList candidates;
  for (const std::string& file : refusal.set.files)
    candidates << QString::fromStdString(file);
  bool chosen = false;
  const QString member = QInputDialog::getItem(
      box_parent(), "Which is " + role + "?",
      ui::text_of(rom::archive_refusal_text(refusal)) + ". Which member is " + role + "?",
      candidates, 0, false, &chosen);
  // getItem gives back a text on a cancel as well, so only the flag tells a choice from a cancel.
  if (!chosen)
    return std::nullopt;
  return rom::RoleSaid{refusal.set.role, member.toStdString()};
}

// Opens an archive, asking the user where it is not clear which member is which chip. The set, the
// bytes and the answers are kept in archive_ only when the opening succeeds; a failure or a cancel
// leaves the archive shown before.
bool MazeBrowser::read_archive_and_show(const QString& name) {
  const std::string path = path_of(name);
  auto bytes = files::read_whole_file(path, rom::kMaxArchiveSize + 1);
  if (!bytes) {
    ui::show_error(box_parent(), name + ": " +
                                     ui::text_of(ui::io_error_text(bytes.error().code,
                                                                   ui::folder_of_exists(path))));
    return false;
  }
  using Why = rom::SetRefusal::Why;
  std::vector<rom::RoleSaid> said;
  // Each round opens the same bytes again with the answers so far. If 10A and then 5B are unclear,
  // the user is asked twice and the third round opens the set. Any refusal that a choice among
  // candidates cannot settle ends the loop with a message.
  while (true) {
    auto opened = rom::open_archive_set(bytes.value(), kInflater, said);
    if (opened) {
      // The bytes are moved only here, on success, because every further round needs them. They
      // stay in archive_ since write_archive makes the new archive out of them, and the answers
      // stay so that it can be reopened without asking again.
      archive_ = ShownArchive{path, std::move(bytes).value(), std::move(opened).value(), said};
      break;
    }
    const rom::ArchiveRefusal& refusal = opened.error();
    // A question makes sense only when the archive itself was readable, the earlier answers named
    // known members, and there are candidates to list.
    const bool ask = !refusal.zip && !refusal.unknown_member && !refusal.set.files.empty() &&
                     (refusal.set.why == Why::kAmbiguous || refusal.set.why == Why::kMissing);
    if (!ask) {
      ui::show_error(box_parent(), name + ": " + ui::text_of(rom::archive_refusal_text(refusal)));
      return false;
    }
    auto answer = ask_member(refusal);
    if (!answer)
      return false;
    said.push_back(*answer);
  }
  show_set(archive_->set.opened.set, {name});
  target_box_->setValue(0);
  if (archive_->set.opened.warning)
    ui::show_error(box_parent(), ui::text_of(*archive_->set.opened.warning));
  return true;
}

// Replaces the whole state of the window for one set. The set comes by value because show_stored
// builds it partly from set_, which is overwritten here. Each caller that writes its own summary
// line must do so afterwards, since this sets one too.
void MazeBrowser::show_set(rom::RomSet set, const QStringList& names) {
  set_ = std::move(set);
  // Made anew from set_, after the assignment: a planner kept from the set before would work out
  // budgets for the wrong banks.
  planner_.emplace(*set_);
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
      // The ratio follows the pixels really drawn, not factor, so the thumbnail keeps its size of
      // kThumbnailSide on screen even where cell_pixels was capped at the tile's size.
      image.setDevicePixelRatio(static_cast<qreal>(cell_pixels) / kThumbnailCell);
      picture = QPixmap::fromImage(image);
    }
    auto* item = new QListWidgetItem(caption(maze));
    item->setData(Qt::DecorationRole, picture);
    item->setData(kNumberRole, maze.number);
    item->setToolTip(details(maze));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A missing maze is counted before its decode result is looked at, so no maze is in both
    // counts and the clean ones are the rest: of 10 mazes with 2 missing and 1 garbled, 7 decode
    // cleanly.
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
  // No target has this value, so refresh_budget cannot take the line of the set before for
  // current, even with the same target and the same level.
  budget_maze_ = -1;
  refresh_budget();
}

// Puts a maze on screen as one undoable step and makes it the target, so a store goes back to
// where the maze came from. A garbled maze loads too; only one whose images were not given is
// refused. False means the editor is unchanged.
bool MazeBrowser::load_maze(int number) {
  if (number < 1 || number > static_cast<int>(mazes_.size()))
    return false;
  // Maze n is at index n - 1. Before a set is shown mazes_ is empty and the range check turns
  // every number down, which also keeps names_.front() below from being reached without names.
  const rom::SetMaze& maze = mazes_[static_cast<std::size_t>(number - 1)];
  if (!maze.present) {
    ui::show_error(box_parent(),
                   QString("Maze %1 is in %2; open the set with its 5A and 5B images to load it")
                       .arg(number)
                       .arg(ui::text_of(maze.place.text())));
    return false;
  }
  form_->show_level(maze.decoded.level);
  form_->level_from_set(QFileInfo(names_.front()).absolutePath());
  opened_maze_ = number;
  target_box_->setValue(number);
  return true;
}

// The budget line for a level the caller gives, worked out afresh each time. Empty without a set
// or a target; a budget that cannot be worked out gives the planner's reason instead.
QString MazeBrowser::budget_text(const level::Level& level) const {
  const int target = target_box_->value();
  if (!planner_ || target < 1)
    return {};
  auto budget = planner_->budget(target, level);
  if (!budget)
    return ui::text_of(budget.error().message);
  return ui::text_of(packer::budget_text(budget.value()));
}

void MazeBrowser::level_changed() {
  refresh_budget();
}

void MazeBrowser::forget_target() {
  target_box_->setValue(0);
}

void MazeBrowser::refresh_budget() {
  const int target = target_box_->value();
  level::Level level = form_->level_on_screen();
  // Several events can ask for the same line, and a budget means encoding the level, so an
  // unchanged target and level end here. Whoever changes the set must reset budget_maze_, as
  // show_set does.
  if (target == budget_maze_ && level == budget_level_)
    return;
  budget_maze_ = target;
  budget_level_ = level;
  bool slot_needed = false;
  QString text;
  if (planner_ && target >= 1) {
    // Worked out once for the line and the slot button alike: it encodes the level.
    auto budget = planner_->budget(target, level);
    if (budget) {
      const packer::MazeBudget& b = budget.value();
      // On when the maze is in a slot already, or when it does not fit its bank and a slot is
      // free. A maze that fits its bank and has no slot leaves the button off, as does a full bank
      // with no slot free.
      slot_needed = (!b.fits_bank() || b.in_slot) && (b.slot_free || b.in_slot);
      text = ui::text_of(packer::budget_text(b));
    } else {
      text = ui::text_of(budget.error().message);
    }
  }
  budget_->setText(text);
  // Also reached without a set or a target, where the line becomes empty and the button goes off.
  store_in_slot_->setEnabled(slot_needed);
}

// Packs the level on screen in place of the target maze, in memory only, and gives the new images
// or the text of the refusal. slot_would_take_it may be null and is written only when the packer
// refuses, so the caller has to set it to false first.
std::variant<packer::PackedChips, QString> MazeBrowser::pack_on_screen(
    packer::SlotUse slot_use, bool* slot_would_take_it) const {
  const int number = target_box_->value();
  if (!set_ || number < 1)
    return QString("Choose the maze to replace first: select its thumbnail");
  const packer::Replacement replacement{number, form_->level_on_screen()};
  auto packed = packer::pack(*set_, std::span(&replacement, 1), slot_use);
  if (!packed) {
    const packer::PackFailure& failure = packed.error();
    if (slot_would_take_it) {
      *slot_would_take_it = failure.problem == packer::PackProblem::kNoRoom &&
                            !failure.maze_images_needed && failure.slots_free > 0;
    }
    return refusal_text(failure, slot_use != packer::SlotUse::kNever);
  }
  return std::move(packed).value();
}

bool MazeBrowser::store_level() {
  if (!set_)
    return false;
  bool slot_would_take_it = false;
  // Packed before any name is asked for, so a level that does not fit is refused without the user
  // going through the dialogs. kNever keeps this button to the bank; a slot is used only when the
  // user agrees to it below.
  auto packed = pack_on_screen(packer::SlotUse::kNever, &slot_would_take_it);
  if (auto* problem = std::get_if<QString>(&packed)) {
    if (!slot_would_take_it) {
      ui::show_error(this, *problem);
      return false;
    }
    // The way out as a button of its own, and what it asks of the board.
    if (ui::show_error_offering(this, *problem,
                                "A level in a 5A/5B slot plays only with all four chips on the "
                                "board: the new 10A and 10B, and the new 5A and 5B.",
                                "Store in 5A/5B slot…"))
      return store_level_in_slot();
    return false;
  }
  // A set opened from an archive goes into a new archive under one name, a set of separate images
  // into two files. 5A and 5B are not asked for, since this store does not change them.
  if (archive_) {
    if (!store_archive_dialog_.execute())
      return false;
    return write_and_show(std::get<packer::PackedChips>(packed),
                          {store_archive_dialog_.file_name()});
  }
  if (!store_dialogs_[k10A].execute() || !store_dialogs_[k10B].execute())
    return false;
  return write_and_show(std::get<packer::PackedChips>(packed),
                        {store_dialogs_[k10A].file_name(), store_dialogs_[k10B].file_name()});
}

// Stores the level in the 5A/5B pair when its bank has no room. True only when the new files are
// written.
bool MazeBrowser::store_level_in_slot() {
  if (!set_)
    return false;
  auto packed = pack_on_screen(packer::SlotUse::kWhenNeeded);
  if (auto* problem = std::get_if<QString>(&packed)) {
    ui::show_error(this, *problem);
    return false;
  }
  const packer::PackedChips& chips = std::get<packer::PackedChips>(packed);
  // kWhenNeeded lets the packer use the bank after all, and then there is no new pair to write.
  // The user is sent to the other button, and nothing is written.
  if (!chips.maze_chips) {
    ui::show_error(this, QString("Maze %1 fits its bank; Store in ROM set… stores it there")
                             .arg(target_box_->value()));
    return false;
  }
  if (archive_) {
    if (!store_archive_dialog_.execute())
      return false;
    return write_and_show(chips, {store_archive_dialog_.file_name()});
  }
  // One question for the four images: where, and under which names.
  QStringList names;
  for (std::size_t i = 0; i < 4; ++i) {
    // The names offered are the set's own with "new" in front, "10A.bin" giving "new10A.bin", as
    // write_chips refuses the input names themselves. With only two names known, the pair falls
    // back on "5A.bin" and "5B.bin".
    const QString input = i < static_cast<std::size_t>(names_.size())
                              ? QFileInfo(names_[static_cast<qsizetype>(i)]).fileName()
                              : QString(i == k5A ? "5A.bin" : "5B.bin");
    names << "new" + input;
  }
  SlotStoreQuestion question(this, QFileInfo(names_.front()).absolutePath(), names);
  if (question.exec() != QDialog::Accepted)
    return false;
  return write_and_show(chips, question.outputs());
}

// The common end of both stores: writes the files, shows the new set and reports. On a failure the
// set shown stays, and the function called has already told the user why.
bool MazeBrowser::write_and_show(const packer::PackedChips& chips, const QStringList& outputs) {
  const int number = target_box_->value();
  if (archive_) {
    if (!write_archive(chips, outputs[0]))
      return false;
    dialogs_[k10A].set_file_name(outputs[0]);
    target_box_->setValue(number);
    thumbnails_->setCurrentRow(number - 1);
    // Comes after write_archive, whose show_set puts the count of mazes into the same line. The
    // other branch keeps the same order.
    summary_->setText(stored_text(chips.packed, outputs, number));
    form_->update_level_info();
    return true;
  }
  if (!write_chips(chips, outputs))
    return false;
  show_stored(chips, outputs, number);
  summary_->setText(stored_text(chips.packed, outputs, number));
  // The information window's budget line is this window's: both say the same of the new set.
  form_->update_level_info();
  return true;
}

bool MazeBrowser::write_chips(const packer::PackedChips& chips, const QStringList& outputs) {
  std::vector<files::OutputFile> files = {{path_of(outputs[k10A]), chips.a10},
                                          {path_of(outputs[k10B]), chips.b10}};
  // With a new pair, outputs must hold four names; without one only the first two are used.
  if (chips.maze_chips) {
    files.push_back({path_of(outputs[k5A]), (*chips.maze_chips)[0]});
    files.push_back({path_of(outputs[k5B]), (*chips.maze_chips)[1]});
  }
  // The set's own images stay as they are: a ROM dump written over is lost.
  std::vector<std::string> inputs;
  for (const QString& name : names_)
    inputs.push_back(path_of(name));
  // After a store the new images are the set shown and so become the inputs: a second store under
  // the same names is refused as a clash.
  std::optional<files::WriteError> failed = files::write_files(files, inputs);
  if (!failed)
    return true;
  // The error names the encoded path. It is matched back to the output it came from so that the
  // message shows the name as the user chose it; the first output stands in when none matches.
  QString name = outputs[0];
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (failed->path == files[i].path)
      name = outputs[static_cast<qsizetype>(i)];
  }
  // Two kinds of clash: an output that is one of the set's own images, or two outputs that are the
  // same file. The second message asks for as many names as there are files, 2 or 4.
  if (failed->clash) {
    ui::show_error(this, failed->clash->other_is_input
                             ? name + " is an image of the set shown; choose another name"
                             : "The new images are one file, " + name + "; choose " +
                                   QString::number(files.size()) + " names");
  } else {
    ui::show_write_error(this, *failed, name);
  }
  return false;
}

bool MazeBrowser::write_archive(const packer::PackedChips& chips, const QString& output) {
  // Lists only the chips the store changed: 10A and 10B, and the pair when a slot was used.
  std::vector<rom::ChipChange> changes{{rom::Chip::k10A, chips.a10}, {rom::Chip::k10B, chips.b10}};
  if (chips.maze_chips) {
    changes.push_back({rom::Chip::k5A, (*chips.maze_chips)[0]});
    changes.push_back({rom::Chip::k5B, (*chips.maze_chips)[1]});
  }
  rom::Bytes written = rom::write_archive_set(archive_->bytes, archive_->set, changes);
  const std::vector<files::OutputFile> files{{path_of(output), written}};
  // The archive shown stays as it is: a set written over is lost.
  const std::vector<std::string> inputs{archive_->path};
  if (auto failed = files::write_files(files, inputs)) {
    if (failed->clash)
      ui::show_error(this, output + " is the archive shown; choose another name");
    else
      ui::show_write_error(this, *failed, output);
    return false;
  }
  // The new archive in place of the one it was made from, its members chosen as before.
  const int opened = opened_maze_;
  // Opened from the bytes in memory, not read back from the disk. They are moved into archive_
  // only after this, as the basis of the next store.
  auto reopened = rom::open_archive_set(written, kInflater, archive_->said);
  if (!reopened)
    return true;
  archive_ = ShownArchive{path_of(output), std::move(written), std::move(reopened).value(),
                          archive_->said};
  show_set(archive_->set.opened.set, {output});
  opened_maze_ = opened;
  return true;
}

void MazeBrowser::show_stored(const packer::PackedChips& chips, const QStringList& outputs,
                              int number) {
  // The new set in place of the one it was made from, with its 5A/5B: the new or the same.
  const packer::PackedSet& result = chips.packed;
  QStringList names{outputs[k10A], outputs[k10B]};
  // Names and images must stay in step: a new pair comes with its new names, an unchanged pair
  // keeps the old ones, and a set opened without a pair stays at two names.
  if (chips.maze_chips)
    names << outputs[k5A] << outputs[k5B];
  else if (names_.size() == 4)
    names << names_[k5A] << names_[k5B];
  const int opened = opened_maze_;
  show_set(rom::RomSet(result.program, result.maze_pair ? result.maze_pair : set_->mazes()), names);
  // The open dialogs take over the new files, two or four of them, so that the next Open offers
  // the set now shown.
  for (std::size_t i = 0; i < static_cast<std::size_t>(names.size()); ++i)
    dialogs_[i].set_file_name(names[static_cast<qsizetype>(i)]);
  opened_maze_ = opened;
  // Set after show_set, which selects the first row; the stored maze becomes the selected one
  // again.
  target_box_->setValue(number);
  thumbnails_->setCurrentRow(number - 1);
}

// Enter in the list loads the current maze, as a double click does. Everything else goes on to the
// list.
bool MazeBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == thumbnails_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The Enter key of the number pad carries KeypadModifier, which therefore must not count as a
    // modifier. With Ctrl, Shift or Alt held the key is left to the list.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & ~Qt::KeypadModifier)) {
      if (QListWidgetItem* item = thumbnails_->currentItem())
        load_maze(item->data(kNumberRole).toInt());
      // Taken even with no current item, so the list never handles a plain Enter itself.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tilewright
