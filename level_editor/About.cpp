/*
 * Builds the maze editor's fixed-size About box from a table of labels, an icon and an OK button.
 * The constructor lays everything out but leaves the icon and the button's glyph empty; the first
 * showEvent loads them. Closing only hides the box, so later showings find the pictures in place.
 */
#include "level_editor/About.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <array>

#include "ui_common/application.h"
#include "ui_common/image.h"
#include "ui_common/shape.h"
#include "ui_common/xpm.h"

// At global scope: Q_INIT_RESOURCE declares the generated initialiser in the enclosing namespace.
static void register_about_pictures() {
  Q_INIT_RESOURCE(about_pictures);
}

namespace {

constexpr int kPanelSize = 345;

// The label number only names the widget; the place on the panel comes from top, so the table need
// not be in number order.
struct LabelPlace {
  int label;
  int top;
  const char* text;
};

constexpr std::array<LabelPlace, 6> kLabels = {{
    {1, 8, "Dunmarrow Maze Editor v1.06"},
    {6, 28, "Maze editing suite for Dunmarrow hobbyists"},
    {2, 56, "Written by the suite's contributors"},
    {3, 72, "Tiles drawn pixel by pixel for this editor"},
    {4, 304, "With thanks to everyone who dumped"},
    {5, 320, "and mapped the Dunmarrow boards"},
}};

}  // namespace

namespace tilewright {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  // A static initialiser runs once however many boxes are made, and it has to run before showEvent
  // loads a picture from the resource.
  static const bool registered = (register_about_pictures(), true);
  (void)registered;

  setWindowTitle("About");
  setFont(ui::window_font());
  setFixedSize(361, 412);
  // The main window alone decides when the program ends.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* panel = new ui::Panel(this, Qt::white);
  panel->setObjectName("Panel1");
  panel->setGeometry(8, 8, kPanelSize, kPanelSize);

  // Taken after setFont, so the label height fits the font the labels inherit.
  QFontMetrics metrics(font());
  for (const LabelPlace& place : kLabels) {
    auto* label = new QLabel(place.text, panel);
    label->setObjectName("Label" + QString::number(place.label));
    QSize size = label->sizeHint();
    // Centres the text by its own width: one of 145 pixels starts at (345 - 145) / 2 = 100.
    label->setGeometry((kPanelSize - size.width()) / 2, place.top, size.width(), metrics.height());
  }

  ProgramIcon = new ui::Image(panel);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setGeometry(72, 96, 201, 201);
  ProgramIcon->set_stretch(true);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(143, 370, 77, 27);
  OKButton->setFont(ui::dialog_button_font());
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(OKButton); });

  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Subtracting the box's own centre, (180, 205), puts the two centres together.
  move(screen.center() - rect().center());
}

void TAboutBox::OKButtonClick(QObject*) {
  close();
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Read on first showing: the largest picture of all, and the glyph whose reading loads the
  // image plugins, need not delay the program's start.
  if (ProgramIcon->picture().isNull()) {
    ProgramIcon->set_picture(ui::load_picture(":/pictures/archer.xpm"));
    OKButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  }
  QDialog::showEvent(event);
  // Done on each showing, so a reopened box starts with the keyboard on OK.
  OKButton->setFocus();
}

}  // namespace tilewright
