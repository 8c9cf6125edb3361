/*
 * Builds the editor window from fixed tables and keeps the user's choices in the combo boxes
 * themselves, so selection() reads them afresh for each save or comparison. Saving ends in
 * write_attributes and opening in open_attributes; on success both record the bytes in saved_ and
 * the name through follow_file. Closing asks about saving when the boxes no longer match saved_.
 * The constructor has to create the controls before it sets the tab order and takes the first
 * saved_, because both steps use the pointers in boxes_.
 */
#include "attribute_editor/Unit1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QShortcut>
#include <QSize>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "attribute_editor/core/choices.h"
#include "rom_common/accepted_files.h"
#include "rom_files/file_io.h"
#include "rom_files/safe_writer.h"
#include "ui_common/application.h"
#include "ui_common/error_box.h"
#include "ui_common/picture_button.h"
#include "ui_common/text.h"
#include "ui_common/xpm.h"

// At global scope: Q_INIT_RESOURCE declares the generated initialiser in the enclosing namespace.
static void register_herowright_pictures() {
  Q_INIT_RESOURCE(herowright_pictures);
}

namespace herowright {

namespace {

using ui::numbered;
using ui::text_of;

constexpr int kLabelHeight = 16;

struct LabelPlace {
  int label;
  const char* text;
  int left;
  int top;
  int width;
  Qt::Alignment alignment;
};

constexpr int kHeadingWidth = 393;

// Hero headings center over a pair of boxes: those at 20 and 220, each 200 wide, have their middle
// at 220, and 24 + 393 / 2 is about 220 too.
constexpr std::array<LabelPlace, 7> kLabels = {{
    {1, "Verivod Attributes", 24, 2, kHeadingWidth, Qt::AlignHCenter},
    {2, "Valkyrie Attributes", 464, 2, kHeadingWidth, Qt::AlignHCenter},
    {3, "Wizard Attributes", 24, 130, kHeadingWidth, Qt::AlignHCenter},
    {4, "Elf Attributes", 464, 130, kHeadingWidth, Qt::AlignHCenter},
    {5, "Timer Event 1", 16, 282, 185, Qt::AlignHCenter},
    {6, "Timer Event 2", 664, 282, 201, Qt::AlignHCenter},
    {7, "Prototype: its contributors' property", 329, 284, 241, Qt::AlignLeft},
}};

// The timer bars are shown disabled; nothing reads or saves their positions.
struct ScrollBarPlace {
  int scroll_bar;
  QRect shape;
};

constexpr std::array<ScrollBarPlace, 2> kScrollBars = {{
    {1, {20, 258, 181, 17}},
    {2, {664, 258, 197, 17}},
}};
constexpr int kTimerMaximum = 511;
constexpr int kTimerPageStep = 5;

constexpr QRect kSaveButtonShape{424, 247, 32, 32};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      SaveDialog2(this, ui::FileRequest::Kind::kSave, "Attribute File|*.atr"),
      OpenDialog1(this, ui::FileRequest::Kind::kOpen, "Attribute File|*.atr") {
  // A static local runs its initialiser once, however many windows are made, and here before
  // load_picture first needs the pictures.
  static const bool registered = (register_herowright_pictures(), true);
  (void)registered;

  setObjectName("Form1");
  setWindowTitle("Dunmarrow Attribute Editor");
  setWindowIcon(QIcon(ui::load_picture(":/herowright/herowright_icon.xpm")));
  setFont(ui::window_font());
  // An outer frame of 890 x 339 at (55, 50) leaves this client area.
  resize(882, 312);
  move(55, 50);

  create_headings();
  create_boxes();
  create_save_button();
  create_timer_controls();
  set_tab_order();
  // With nothing selected this is 24 bytes of NoChoice, so an untouched window closes without a
  // question; the zeros saved_ starts with would mean position 0 everywhere.
  saved_ = selection();

  // A key, not a control: the window shows nothing new.
  auto* open = new QShortcut(QKeySequence::Open, this);
  connect(open, &QShortcut::activated, this, [this] { open_click(); });
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  connect(save, &QShortcut::activated, this, [this] { save_in_place(); });
}

void TForm1::create_headings() {
  for (const LabelPlace& place : kLabels) {
    auto* label = new QLabel(place.text, this);
    label->setObjectName(numbered("Label", place.label));
    label->setAlignment(place.alignment | Qt::AlignTop);
    label->setGeometry(place.left, place.top, place.width, kLabelHeight);
  }
}

// Row n becomes boxes_[n], the index by which selection and show_attributes pair a box with its
// file byte.
void TForm1::create_boxes() {
  for (std::size_t n = 0; n < attributes::kAttributeBoxes.size(); ++n) {
    const attributes::AttributeBox& row = attributes::kAttributeBoxes[n];
    auto* box = new QComboBox(this);
    box->setObjectName(numbered("ComboBox", row.combo_box));
    box->setEditable(true);
    // Typed text stays in the text field; it never becomes a list item.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view item : row.items) {
      box->addItem(text_of(item));
      box->setItemData(box->count() - 1, QSize(0, attributes::kItemHeight), Qt::SizeHintRole);
    }
    // Adding the first item selected it; a run starts with no choice made.
    box->setCurrentIndex(-1);
    // Comes after the index is cleared, since that rewrites the text field; the caption is text
    // alone and selects nothing.
    box->setEditText(text_of(row.caption));
    box->setGeometry(row.left, row.top, attributes::kBoxWidth, attributes::kBoxHeight);
    box->setEnabled(row.enabled);
    boxes_[n] = box;
  }
}

void TForm1::create_save_button() {
  auto* button =
      new ui::PictureButton(this, ui::load_picture(":/herowright/save.xpm"),
                            ui::load_picture(":/herowright/save_disabled.xpm"), QString());
  button->setObjectName("BitBtn2");
  button->setGeometry(kSaveButtonShape);
  connect(button, &QPushButton::clicked, this, [this, button] { BitBtn2Click(button); });
  BitBtn2 = button;
}

// The last statement picks the member to assign by number: bar 1 goes to ScrollBar1, any other to
// ScrollBar2.
void TForm1::create_timer_controls() {
  for (const ScrollBarPlace& place : kScrollBars) {
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(numbered("ScrollBar", place.scroll_bar));
    bar->setGeometry(place.shape);
    bar->setRange(0, kTimerMaximum);
    bar->setPageStep(kTimerPageStep);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setEnabled(false);
    (place.scroll_bar == 1 ? ScrollBar1 : ScrollBar2) = bar;
  }
}

void TForm1::set_tab_order() {
  QWidget* previous = nullptr;
  // The first call only remembers its widget; each later one links the widget before it to the new
  // one, so the order of calls is the tab order.
  auto append = [&](QWidget* next) {
    if (previous)
      setTabOrder(previous, next);
    previous = next;
  };
  for (QComboBox* box : boxes_)
    append(box);
  append(BitBtn2);
  append(ScrollBar1);
  append(ScrollBar2);
}

// The disabled armor boxes stay at -1, so bytes 8 to 15 are 255 whatever file was opened.
attributes::AttributeFile TForm1::selection() const {
  std::array<int, attributes::kAttributeFileSize> positions{};
  for (std::size_t n = 0; n < boxes_.size(); ++n)
    positions[n] = boxes_[n]->currentIndex();
  return attributes::attribute_file_from_selection(positions);
}

void TForm1::BitBtn2Click(QObject*) {
  save_attributes();
}

bool TForm1::save_attributes() {
  if (!SaveDialog2.execute())
    return false;
  return write_attributes(SaveDialog2.file_name());
}

bool TForm1::save_in_place() {
  if (attribute_file_.isEmpty())
    return save_attributes();
  return write_attributes(attribute_file_);
}

bool TForm1::write_attributes(const QString& name) {
  const std::string path = QFile::encodeName(name).toStdString();
  const attributes::AttributeFile bytes = selection();
  // A failure returns before saved_ and attribute_file_ change, so the choices still count as
  // unsaved.
  if (std::optional<files::WriteError> failed = files::write_file(path, bytes)) {
    ui::show_write_error(this, *failed);
    return false;
  }
  saved_ = bytes;
  follow_file(name);
  return true;
}

void TForm1::follow_file(const QString& name) {
  attribute_file_ = name;
  // absolutePath resolves a relative name, as the command line may give, against the current
  // folder.
  SaveDialog2.set_folder(QFileInfo(name).absolutePath());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Saving from here goes through the dialog even when attribute_file_ is set, and a cancel there
  // gives false like a failed write.
  ui::close_keeping_work(event, this, choices_changed(),
                         "Save changes to the attributes before closing?",
                         [this] { return save_attributes(); });
}

void TForm1::open_click() {
  if (OpenDialog1.execute())
    open_attributes(OpenDialog1.file_name());
}

bool TForm1::open_attributes(const QString& name) {
  OpenDialog1.set_file_name(name);
  const std::string path = QFile::encodeName(name).toStdString();
  // One byte more than a file has tells a longer file; nothing after it matters.
  rom::Result<files::Prefix> read = files::read_prefix(path, attributes::kAttributeFileSize + 1);
  if (!read) {
    ui::show_io_error(this, read.error(), QFileInfo(name).fileName());
    return false;
  }
  // Only the bytes present are passed on, 24 for a proper file and 25 for a longer one, which is
  // how the check learns the size.
  const auto accepted = rom::accept_attribute_file(
      std::span<const std::uint8_t>(read.value().bytes.data(), read.value().present));
  if (!accepted) {
    ui::show_error(this, name + ": " + text_of(accepted.error().text));
    return false;
  }
  show_attributes(accepted.value());
  // Taken from the boxes and not from the file: an armor byte of 3 never reaches its box, which
  // still gives 255, so the file's own bytes would count as a change at once.
  saved_ = selection();
  follow_file(name);
  return true;
}

void TForm1::show_attributes(const attributes::AttributeFile& file) {
  for (std::size_t n = 0; n < boxes_.size(); ++n) {
    const attributes::AttributeBox& row = attributes::kAttributeBoxes[n];
    if (!row.enabled)
      continue;
    QComboBox* box = boxes_[n];
    // NoChoice needs its own branch because the byte is unsigned: passed on, it would ask for item
    // 255 and not for -1.
    if (file[n] == attributes::NoChoice) {
      box->setCurrentIndex(-1);
      box->setEditText(text_of(row.caption));
    } else {
      box->setCurrentIndex(file[n]);
    }
  }
}

}  // namespace herowright
