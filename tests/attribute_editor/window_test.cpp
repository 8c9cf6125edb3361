// The attribute editor's window, driven in-process: its controls as laid out, the save button
// with its dialog and error box answered through their test seams, and one saved file taken
// all the way through the built CHIP_HERO.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "attribute_editor/Unit1.h"
#include "attribute_editor/core/choices.h"
#include "rom_common/hero_tables.h"
#include "rom_common/rom_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "ui_common/error_box.h"
#include "ui_common/file_dialog.h"
#include "ui_common/picture_button.h"

namespace {

using attributes::kAttributeBoxes;
using attributes::NoChoice;
using test_support::Bytes;
using test_support::TempDir;

// A string_view need not end in a null byte, so its length is passed along; without it QString
// would read on past the text.
QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// byte -> value for the bytes a case sets; every other byte must be NoChoice.
using Expected = std::map<std::size_t, std::uint8_t>;

// Starts from a whole file of NoChoice and overwrites the bytes named, so a comparison with it
// also proves that no other byte changed. With {{0, 7}, {23, 5}} the first byte is 7, the last 5
// and the 22 between them 255. The index is not checked: a byte must be below kAttributeFileSize.
Bytes file_of(const Expected& expected) {
  Bytes bytes(attributes::kAttributeFileSize, NoChoice);
  for (auto [byte, value] : expected)
    bytes[byte] = value;
  return bytes;
}

// One choice as a user sees it: the number in the control's name, counted from 1, and the item's
// text instead of its list position. The text is not copied, so it must outlive the Choice;
// literals and the core table's items do.
struct Choice {
  int combo_box;
  const char* item;
};

// One window as the program starts it, worked as a user works it; the save dialog and the
// error box are answered here.
struct Window {
  // Key and mouse events need a window that is on the screen, so a case goes on only after the
  // wait. The check is an EXPECT because a fatal one cannot be used in a constructor.
  Window() {
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  // Finds a child by object name and by type, so asking for a narrower T also checks what the
  // control is. A missing one is recorded as a failure and returned as null, since a function with
  // a result cannot use ASSERT; the caller must test the pointer before using it.
  template <class T = QWidget>
  T* named(const QString& name) {
    T* found = form.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  QComboBox* box(int n) { return named<QComboBox>("ComboBox" + QString::number(n)); }

  // Chooses from the keyboard: Down and Up step through the list, from no choice to the top.
  void choose(const Choice& choice) {
    // A failed ASSERT in here leaves this helper and not the test that called it, so the test goes
    // on with the choice not made.
    QComboBox* combo = box(choice.combo_box);
    ASSERT_NE(combo, nullptr);
    // findText gives -1 for a text that is not in the list; stopped here, a misspelt item cannot
    // be taken for "no choice".
    int wanted = combo->findText(choice.item);
    ASSERT_GE(wanted, 0) << choice.item;
    // One of the two loops does the work, whichever way the item lies. From no choice (-1),
    // "Insane" at position 7 takes eight Downs; going back from there to "Slug" at 0 takes seven
    // Ups. The loops end only when the index moves, so the box must be enabled: one that ignores
    // keys would keep them running forever.
    while (combo->currentIndex() > wanted)
      QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
    while (combo->currentIndex() < wanted)
      QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
  }

  // Clicks the save button; the dialog answers `answer`, or cancels when there is none.
  void click_save(const std::optional<std::string>& answer) {
    // The click runs inside answering because the save dialog, and an error box after it, come up
    // before mouseClick returns.
    answering(answer, [&] {
      auto* button = named<QPushButton>("BitBtn2");
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    });
  }

  // Presses Ctrl+O where the focus is, in a box's text field as a user would have it; the
  // dialog answers `answer`, or cancels when there is none.
  void press_open(const std::optional<std::string>& answer) {
    // Without an active window there is no focus widget to send the key to, so the window is
    // activated and waited for first.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The key goes to the focused widget and not to the form, which shows that a text field with
    // the focus does not swallow the shortcut.
    answering(answer, [&] { QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier); });
  }

  // Opens `name` as the command line does.
  bool open(const std::string& name) {
    // The name is given directly, so the dialog has nothing to answer; answering is used for its
    // error box, which would otherwise wait for a user when the file is refused. The result comes
    // out through the captured variable, as answering returns nothing.
    bool opened = false;
    answering(std::nullopt, [&] { opened = form.open_attributes(QString::fromStdString(name)); });
    return opened;
  }

  // Each box's selected position and the text in its field.
  std::vector<std::pair<int, QString>> boxes_shown() {
    // Both parts are needed to see a change: a box showing its caption and one showing typed text
    // have the same position, -1, and differ in the text alone.
    std::vector<std::pair<int, QString>> shown;
    for (int n = 1; n <= 24; ++n)
      shown.emplace_back(box(n)->currentIndex(), box(n)->currentText());
    return shown;
  }

  // Runs `action` with the file dialog answering `answer` (or cancelling) and the error box
  // recording what it shows.
  template <class Action>
  void answering(const std::optional<std::string>& answer, Action action) {
    ui::ScopedFileChooser chooser([&](const ui::FileRequest& request) -> std::optional<QString> {
      // Recorded before the answer is looked at, so a cancelled dialog counts as shown too.
      requests.push_back(request);
      if (!answer)
        return std::nullopt;
      return QString::fromStdString(*answer);
    });
    // Takes down what the box says and presses no button, which is enough for an error box; a
    // question needs a button chosen, and the closing test installs its own shower for that.
    ui::ScopedBoxShower shower([&](QMessageBox& box) {
      box_texts.push_back(box.text());
      box_icons.push_back(box.icon());
    });
    action();
  }

  herowright::TForm1 form;
  // These three lists grow over the whole life of the window and are never cleared here, so a test
  // that counts them counts from the window's start.
  std::vector<ui::FileRequest> requests;
  std::vector<QString> box_texts;
  std::vector<QMessageBox::Icon> box_icons;
};

// Gives each test a new window with nothing chosen and an empty folder. Tests that go through a
// table of cases use plain TEST and make a window for each case, so that choices do not carry
// over.
class Herowright : public ::testing::Test {
 protected:
  Window window_;
  TempDir dir_;
};

// With nothing chosen every position is -1, and the file must hold 255 in its place, not a zero
// that would mean the first item.
TEST_F(Herowright, SaveRightAfterStartWritesNoChoiceInAll24Bytes) {
  window_.click_save(dir_.file("start.atr"));
  EXPECT_EQ(test_support::read_file(dir_.file("start.atr")), file_of({}));
  EXPECT_TRUE(window_.box_texts.empty());
}

TEST(HerowrightSave, BytesAreTheChosenListPositionsAndNoChoiceElsewhere) {
  struct Case {
    const char* name;
    std::vector<Choice> choices;  // made in this order
    Expected expected;
  };
  // Every enabled box at its list's first item: position 0 in 16 bytes, armor left alone.
  std::vector<Choice> first_items;
  Expected all_zero;
  for (std::size_t n = 0; n < kAttributeBoxes.size(); ++n) {
    // The armor boxes are passed over because choose cannot step through a disabled box.
    if (!kAttributeBoxes[n].enabled)
      continue;
    first_items.push_back({kAttributeBoxes[n].combo_box, kAttributeBoxes[n].items[0].data()});
    // The row's index in the table is the byte's index in the file, which is what ties a box to
    // its byte throughout these tests.
    all_zero[n] = 0;
  }
  // 24 boxes less the eight disabled ones. Should the table enable fewer, the case below would
  // shrink without a word; this stops it.
  ASSERT_EQ(all_zero.size(), 16u);
  // Expected values are written out as numbers and not looked up in the lists, so a reordered list
  // fails here. The case of a choice made again also goes back up its list: after "Fast" and
  // "Thiefly" it ends on "Slow", position 1, in byte 2.
  const std::vector<Case> cases = {
      {"Verivod speed Insane, Elf extra shot power Two to Three",
       {{1, "Insane"}, {24, "Two to Three"}},
       {{0, 7}, {23, 5}}},
      {"the first item in every enabled box", first_items, all_zero},
      {"the last item in one box of each enabled group",
       {{4, "Insane"}, {5, "Insane"}, {19, "Three"}, {22, "Three"}},
       {{3, 7}, {4, 7}, {18, 6}, {21, 6}}},
      {"a choice made again counts as the last one",
       {{3, "Fast"}, {3, "Thiefly"}, {3, "Slow"}},
       {{2, 1}}},
      {"the box whose caption has two spaces", {{17, "One to Two"}}, {{16, 3}}},
  };
  TempDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A new window for each case; with a shared one the earlier choices would still be in the
    // later files.
    Window window;
    for (const Choice& choice : c.choices)
      window.choose(choice);
    std::string name = dir.file("case" + std::to_string(i) + ".atr");
    window.click_save(name);
    EXPECT_EQ(test_support::read_file(name), file_of(c.expected));
    EXPECT_TRUE(window.box_texts.empty());
  }
}

// Checks the armor boxes twice: that keys do not move them, and that a save with other boxes set
// leaves their bytes at 255.
TEST_F(Herowright, ArmorBoxesAreDisabledSoTheirBytesStayNoChoice) {
  for (int n = 9; n <= 16; ++n) {
    QComboBox* armor = window_.box(n);
    ASSERT_NE(armor, nullptr);
    EXPECT_FALSE(armor->isEnabled()) << n;
    // A disabled box takes no keys, so stepping through its list from the keyboard fails.
    QTest::keyClick(armor->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(armor->currentIndex(), -1) << n;
  }
  // Boxes 8 and 17 lie on either side of the armor boxes and 1 and 24 at the ends, so a byte
  // written one place off would land in the range checked below. Up to box 8 the lists hold
  // speeds, from 17 shot powers, hence the two items.
  for (int n : {1, 8, 17, 24})
    window_.choose({n, n <= 8 ? "Fast" : "One"});
  window_.click_save(dir_.file("armor.atr"));
  Bytes saved = test_support::read_file(dir_.file("armor.atr"));
  ASSERT_EQ(saved.size(), attributes::kAttributeFileSize);
  for (std::size_t byte = 8; byte <= 15; ++byte)
    EXPECT_EQ(saved[byte], NoChoice) << byte;
}

TEST_F(Herowright, TypedTextIsNeverSavedNorBecomesAListItem) {
  QComboBox* speed = window_.box(1);
  QComboBox* power = window_.box(18);
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(power, nullptr);
  // The first box has its caption cleared before typing, the second keeps it and gets text added
  // at its end: both ways a user can leave text that is no item.
  speed->lineEdit()->clear();
  QTest::keyClicks(speed->lineEdit(), "Very Quick");
  QTest::keyClick(speed->lineEdit(), Qt::Key_Return);  // ends the editing, as leaving does
  QTest::keyClicks(power->lineEdit(), " and more");
  QTest::keyClick(power->lineEdit(), Qt::Key_Return);

  window_.click_save(dir_.file("typed.atr"));
  EXPECT_EQ(test_support::read_file(dir_.file("typed.atr")), file_of({}));
  // The typed text stays in view although the save ignored it; what is shown and what is chosen
  // are separate things.
  EXPECT_EQ(speed->currentText(), "Very Quick");
  EXPECT_EQ(power->currentText(), "Valkyrie Shot Power and more");
  // An editable combo box can add what was typed to its list when Return is pressed. A longer list
  // would shift no position here but would offer an item that has no value.
  EXPECT_EQ(speed->count(), static_cast<int>(attributes::kSpeedItems.size()));
  EXPECT_EQ(power->count(), static_cast<int>(attributes::kShotPowerItems.size()));
}

TEST_F(Herowright, SaveReplacesALongerFileUnderTheNameAsGiven) {
  // 5000 bytes against the 24 saved: a write that did not cut the old file short would leave 4976
  // old bytes behind. The name has no extension, to show that none is added.
  std::string name = dir_.write("heroes", test_support::pattern(5000, 3));
  window_.choose({2, "Dizzy"});
  window_.click_save(name);
  EXPECT_EQ(test_support::read_file(name), file_of({{1, 6}}));
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"heroes"}) << "no extension, no leftovers";
  EXPECT_TRUE(window_.box_texts.empty());
}

TEST_F(Herowright, SavingKeepsTheChoicesForTheNextSave) {
  // The second file must hold both choices, bytes 6 and 19. The first is read only after the
  // second save, which shows that it was not written again.
  window_.choose({7, "Moderate"});
  window_.click_save(dir_.file("first.atr"));
  window_.choose({20, "None to One"});
  window_.click_save(dir_.file("second.atr"));
  EXPECT_EQ(test_support::read_file(dir_.file("first.atr")), file_of({{6, 2}}));
  EXPECT_EQ(test_support::read_file(dir_.file("second.atr")), file_of({{6, 2}, {19, 1}}));
}

TEST_F(Herowright, CancelWritesNothing) {
  Bytes before = test_support::pattern(30, 9);
  std::string name = dir_.write("heroes.atr", before);
  window_.choose({1, "Insane"});
  window_.click_save(std::nullopt);
  // Without this count the test would pass as well if the click never reached the button. It is an
  // ASSERT because the next lines read the first request.
  ASSERT_EQ(window_.requests.size(), 1u) << "the dialog was shown";
  EXPECT_EQ(window_.requests[0].kind, ui::FileRequest::Kind::kSave);
  EXPECT_EQ(window_.requests[0].filter, "Attribute File (*.atr)");
  EXPECT_EQ(test_support::read_file(name), before);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"heroes.atr"});
  EXPECT_TRUE(window_.box_texts.empty());
}

TEST(HerowrightSave, AFailureShowsItsReasonAndLeavesNoFile) {
  TempDir dir;
  // A folder under the name chosen makes the second case fail; it is also the one entry the
  // temporary folder may hold after every case.
  std::filesystem::create_directory(dir.path() / "folder.atr");
  struct Case {
    const char* name;
    std::string path;
    const char* text;
  };
  std::vector<Case> cases = {
      {"the folder does not exist", dir.file("missing/heroes.atr"), "Invalid filename."},
      {"the name is a folder's", dir.file("folder.atr"), "File access denied."},
  };
  // Writes to /dev/full fail for want of room, which gives a full disk without filling one.
  // Systems without the device go without this case.
  if (std::filesystem::exists("/dev/full")) {
    cases.push_back({"no room left", "/dev/full", "Disk full."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.choose({1, "Fast"});
    window.click_save(c.path);
    ASSERT_EQ(window.box_texts.size(), 1u);
    EXPECT_EQ(window.box_texts[0], c.text);
    EXPECT_EQ(window.box_icons[0], QMessageBox::Critical);
    // Neither a half-written file nor a temporary one may stay behind, and the folder "missing"
    // must not have been made to suit the name.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder.atr"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder.atr"));
  }
}

// Compares each box with its row of the table the window is meant to be built from, before
// anything is chosen.
TEST_F(Herowright, BoxesAreBuiltFromTheCoreTable) {
  for (const attributes::AttributeBox& row : kAttributeBoxes) {
    QComboBox* combo = window_.box(row.combo_box);
    ASSERT_NE(combo, nullptr);
    SCOPED_TRACE(combo->objectName().toStdString());
    EXPECT_EQ(combo->geometry(),
              QRect(row.left, row.top, attributes::kBoxWidth, attributes::kBoxHeight));
    EXPECT_EQ(combo->isEnabled(), row.enabled);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), text_of(row.caption));
    // Fatal, since the loop below uses the count to index the row's items.
    ASSERT_EQ(combo->count(), static_cast<int>(row.items.size()));
    for (int i = 0; i < combo->count(); ++i) {
      EXPECT_EQ(combo->itemText(i), text_of(row.items[static_cast<std::size_t>(i)])) << i;
      // The height is asked of the list that drops down, as the box's own geometry says nothing of
      // its rows.
      EXPECT_EQ(combo->view()->sizeHintForRow(i), attributes::kItemHeight) << i;
    }
  }
  // Spot checks against the layout as drawn, in case the table itself drifts.
  EXPECT_EQ(window_.box(17)->currentText(), "Verivod  Shot Power");
  EXPECT_EQ(window_.box(14)->geometry().topLeft(), QPoint(660, 50));
  EXPECT_EQ(window_.box(23)->geometry().topLeft(), QPoint(220, 200));
}

TEST_F(Herowright, WindowAndOtherControlsSitAsLaidOut) {
  EXPECT_EQ(window_.form.windowTitle(), "Dunmarrow Attribute Editor");
  EXPECT_EQ(window_.form.pos(), QPoint(55, 50));
  EXPECT_FALSE(window_.form.windowIcon().isNull());

  struct Case {
    const char* name;
    QRect geometry;
    const char* text;  // nullptr: any text, checked for fit below
    Qt::Alignment alignment;
  };
  const Case labels[] = {
      {"Label1", {24, 2, 393, 16}, "Verivod Attributes", Qt::AlignHCenter},
      {"Label2", {464, 2, 393, 16}, "Valkyrie Attributes", Qt::AlignHCenter},
      {"Label3", {24, 130, 393, 16}, "Wizard Attributes", Qt::AlignHCenter},
      {"Label4", {464, 130, 393, 16}, "Elf Attributes", Qt::AlignHCenter},
      {"Label5", {16, 282, 185, 16}, "Timer Event 1", Qt::AlignHCenter},
      {"Label6", {664, 282, 201, 16}, "Timer Event 2", Qt::AlignHCenter},
      {"Label7", {329, 284, 241, 16}, nullptr, Qt::AlignLeft},
  };
  for (const Case& c : labels) {
    auto* label = window_.named<QLabel>(c.name);
    if (!label)
      continue;
    EXPECT_EQ(label->geometry(), c.geometry) << c.name;
    if (c.text) {
      EXPECT_EQ(label->text(), c.text) << c.name;
    }
    // A label's alignment also carries a vertical part; the mask leaves that out, so only left or
    // centre is compared.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.alignment) << c.name;
  }
  auto* notice = window_.named<QLabel>("Label7");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().startsWith("Prototype")) << notice->text().toStdString();

  // Both bars must keep their range and page step even though they are disabled and no test here
  // moves them.
  const std::pair<const char*, QRect> bars[] = {
      {"ScrollBar1", {20, 258, 181, 17}},
      {"ScrollBar2", {664, 258, 197, 17}},
  };
  for (const auto& [name, geometry] : bars) {
    auto* bar = window_.named<QScrollBar>(name);
    if (!bar)
      continue;
    EXPECT_EQ(bar->geometry(), geometry) << name;
    EXPECT_EQ(bar->orientation(), Qt::Horizontal) << name;
    EXPECT_EQ(bar->minimum(), 0) << name;
    EXPECT_EQ(bar->maximum(), 511) << name;
    EXPECT_EQ(bar->pageStep(), 5) << name;
    EXPECT_FALSE(bar->isEnabled()) << name;
  }

  auto* save = window_.named<ui::PictureButton>("BitBtn2");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->geometry(), QRect(424, 247, 32, 32));
  EXPECT_TRUE(save->text().isEmpty());
}

TEST_F(Herowright, SaveButtonShowsTheSaveGlyphsOfTheMazeEditor) {
  auto* save = window_.named<ui::PictureButton>("BitBtn2");
  ASSERT_NE(save, nullptr);
  const std::string pictures = std::string(DUNMARROW_SOURCE_DIR) + "/level_editor/pictures/";
  QImage normal(QString::fromStdString(pictures + "save.xpm"));
  QImage disabled(QString::fromStdString(pictures + "save_disabled.xpm"));
  // A picture that cannot be loaded gives a null image, and two null images compare equal; a wrong
  // path could then pass for a match.
  ASSERT_FALSE(normal.isNull());
  ASSERT_FALSE(disabled.isNull());
  // Images in different formats do not compare equal even when they look the same, and a loaded
  // XPM need not have the format the pixmap gives back. Both sides are brought to one format
  // first.
  auto argb = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); };
  EXPECT_EQ(argb(save->glyph().toImage()), argb(normal));
  // The glyph follows the enabled state, so the same call gives the other picture once the button
  // is disabled.
  save->setEnabled(false);
  EXPECT_EQ(argb(save->glyph().toImage()), argb(disabled));
}

TEST_F(Herowright, EveryControlAndCaptionFitsTheWindow) {
  QRect client = window_.form.rect();
  EXPECT_EQ(window_.form.size(), QSize(882, 312)) << "what an 890 x 339 frame leaves";
  // Direct children only: their geometry is in the form's coordinates, while that of a deeper
  // widget, such as a box's text field, is relative to its own parent.
  for (QWidget* child : window_.form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(client.contains(child->geometry())) << child->objectName().toStdString();
  }
  for (QLabel* label : window_.form.findChildren<QLabel*>()) {
    // The size hint is the room the text asks for with the font in use, so a wider font on another
    // machine is caught here before it cuts a label off.
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    EXPECT_LE(label->fontMetrics().height(), label->height()) << label->objectName().toStdString();
  }
  // The whole caption is in view in each box's text field, the longest item too.
  for (const attributes::AttributeBox& row : kAttributeBoxes) {
    QComboBox* combo = window_.box(row.combo_box);
    ASSERT_NE(combo, nullptr);
    QLineEdit* field = combo->lineEdit();
    QFontMetrics metrics(field->font());
    // What is left for text once the field's margins are taken off; the field's whole width would
    // promise more than can be seen.
    int room = field->width() - field->textMargins().left() - field->textMargins().right();
    EXPECT_LE(metrics.horizontalAdvance(text_of(row.caption)), room)
        << combo->objectName().toStdString();
  }
}

TEST_F(Herowright, TabGoesThroughTheBytesInOrderThenTheButtonThenTheBars) {
  std::vector<QString> expected;
  for (const attributes::AttributeBox& row : kAttributeBoxes) {
    expected.push_back("ComboBox" + QString::number(row.combo_box));
  }
  for (const char* name : {"BitBtn2", "ScrollBar1", "ScrollBar2"})
    expected.push_back(name);

  std::vector<QString> chain;
  // The chain is a ring through all the form's widgets, the boxes' inner text fields included, so
  // the walk ends on coming back to the form, and the names wanted are picked out of it. Disabled
  // controls are in the chain too, which is why the full order is checked here and not by pressing
  // Tab.
  for (QWidget* w = window_.form.nextInFocusChain(); w != &window_.form;
       w = w->nextInFocusChain()) {
    if (std::find(expected.begin(), expected.end(), w->objectName()) != expected.end()) {
      chain.push_back(w->objectName());
    }
  }
  EXPECT_EQ(chain, expected);

  // Pressing Tab visits the enabled ones in that order and comes back to the first.
  window_.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_.form));
  window_.box(1)->setFocus();
  std::vector<QString> visited;
  // Sixteen enabled boxes and the save button make 17 stops, as the bars are disabled. The name is
  // taken before each press, so the 18th one recorded is the first box again.
  for (int press = 0; press < 18; ++press) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // A box's text field holds the focus for its box.
    QWidget* control = qobject_cast<QLineEdit*>(focus) ? focus->parentWidget() : focus;
    visited.push_back(control->objectName());
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  std::vector<QString> enabled;
  for (const QString& name : expected) {
    if (window_.named(name)->isEnabled())
      enabled.push_back(name);
  }
  // The expected list is closed with its first name, to match the round trip made above.
  enabled.push_back(enabled.front());
  EXPECT_EQ(visited, enabled);
}

// A file saved here, given to CHIP_HERO as built, changes exactly the chosen attributes.
TEST(HerowrightToPatcher, SavedFilePatchesExactlyTheChosenAttributes) {
  // The byte and value are stated beside each choice instead of being worked out, so the saved
  // file is checked against numbers that do not come from the window.
  struct Pick {
    Choice choice;
    std::size_t byte;
    std::uint8_t value;
  };
  const std::vector<Pick> picks = {
      {{2, "Moderate"}, 1, 2}, {{8, "Slug"}, 7, 0},           {{17, "None to One"}, 16, 1},
      {{23, "Three"}, 22, 6},  {{24, "Two to Three"}, 23, 5},
  };
  TempDir dir;
  {
    Window window;
    for (const Pick& pick : picks)
      window.choose(pick.choice);
    window.click_save(dir.file("heroes.atr"));
  }
  Bytes chosen(attributes::kAttributeFileSize, NoChoice);
  for (const Pick& pick : picks)
    chosen[pick.byte] = pick.value;
  // Fatal: if the saved file were wrong, the comparison of the patched chips would blame the wrong
  // program.
  ASSERT_EQ(test_support::read_file(dir.file("heroes.atr")), chosen);

  // The two chips get different contents, so a patch written to the wrong one, or the two outputs
  // swapped, shows up.
  const Bytes source_a = test_support::pattern(rom::kHeroChipSize, 0x41, 3);
  const Bytes source_b = test_support::pattern(rom::kHeroChipSize, 0x59, 5);
  dir.write("6a.bin", source_a);
  dir.write("6b.bin", source_b);
  // The five names go in one to a line: the two source chips, the attribute file, then the two
  // outputs. They are relative to the temporary folder passed last.
  auto run =
      test_support::run_program(test_support::built_program("CHIP_HERO"),
                                "6a.bin\n6b.bin\nheroes.atr\nnew6a.bin\nnew6b.bin\n", dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;

  // What the chosen positions stand for, from the patcher's tables.
  Bytes want_a = source_a;
  Bytes want_b = source_b;
  // Starting from copies of the sources, each chosen speed sets four bytes, one in each of two
  // tables in both chips. Byte 1 is 2, so entry 1 takes the codes at SpeedCodeTable[2]; entries
  // left at 255 keep the source's bytes, and 255 must not be used as an index.
  for (std::size_t e = 0; e < rom::kSpeedEntries; ++e) {
    if (chosen[e] == NoChoice)
      continue;
    const rom::SpeedCode& code = rom::SpeedCodeTable[chosen[e]];
    want_a[rom::kFirstSpeedTable + e] = code.first_a;
    want_b[rom::kFirstSpeedTable + e] = code.first_b;
    want_a[rom::kSecondSpeedTable + e] = code.second_a;
    want_b[rom::kSecondSpeedTable + e] = code.second_b;
  }
  for (const rom::ShotPowerRow& row : rom::ShotPowerOffsets) {
    // Each chip has its own attribute byte for a row, so one may be patched while the other is
    // left. A position is split in two: 5, "Two to Three", gives level 2 and half step 1; 6,
    // "Three", gives 3 and 0; 1, "None to One", gives 0 and 1.
    for (auto [byte, image] : {std::pair{row.byte_a, &want_a}, std::pair{row.byte_b, &want_b}}) {
      if (chosen[byte] == NoChoice)
        continue;
      (*image)[row.level_offset] = static_cast<std::uint8_t>(chosen[byte] >> 1);
      (*image)[row.half_step_offset] = static_cast<std::uint8_t>(chosen[byte] & 1);
    }
  }
  // Should the codes happen to equal the pattern's bytes, a patcher that changes nothing would
  // pass; these two lines rule that out.
  ASSERT_NE(want_a, source_a);
  ASSERT_NE(want_b, source_b);
  EXPECT_EQ(test_support::read_file(dir.file("new6a.bin")), want_a);
  EXPECT_EQ(test_support::read_file(dir.file("new6b.bin")), want_b);
}

// ---- opening an attribute file

TEST(HerowrightOpen, AFileSavedHereGivesBackEveryList) {
  struct Case {
    const char* name;
    std::vector<Choice> choices;
  };
  std::vector<Choice> last_items;
  for (const attributes::AttributeBox& row : kAttributeBoxes) {
    if (row.enabled)
      last_items.push_back({row.combo_box, row.items.back().data()});
  }
  const std::vector<Case> cases = {
      {"nothing chosen: every box shows its caption again", {}},
      {"the last item of every enabled box", last_items},
      {"a few choices",
       {{1, "Slug"}, {6, "Dizzy"}, {17, "None"}, {19, "One to Two"}, {24, "Two to Three"}}},
  };
  TempDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string name = dir.file("case" + std::to_string(i) + ".atr");
    {
      // The saving window is gone before the file is opened, so the choices can reach the second
      // window through the file alone.
      Window saving;
      for (const Choice& choice : c.choices)
        saving.choose(choice);
      saving.click_save(name);
    }
    const Bytes saved = test_support::read_file(name);
    ASSERT_EQ(saved.size(), attributes::kAttributeFileSize);

    // A window whose every enabled box holds another choice first.
    Window opening;
    for (const attributes::AttributeBox& row : kAttributeBoxes) {
      // Every enabled box starts on its second item, which none of the cases saves in all boxes: a
      // 255 in the file must then clear a choice, and not merely leave an empty box as it was.
      if (row.enabled)
        opening.choose({row.combo_box, row.items[1].data()});
    }
    ASSERT_TRUE(opening.open(name));
    EXPECT_TRUE(opening.box_texts.empty());
    const attributes::AttributeFile selected = opening.form.selection();
    EXPECT_EQ(Bytes(selected.begin(), selected.end()), saved);
    for (std::size_t n = 0; n < kAttributeBoxes.size(); ++n) {
      const attributes::AttributeBox& row = kAttributeBoxes[n];
      QString shown = opening.box(row.combo_box)->currentText();
      // The selection was compared above; this looks at what the user sees, the item's text for a
      // position and the caption for 255.
      if (saved[n] == NoChoice)
        EXPECT_EQ(shown, text_of(row.caption)) << n;
      else
        EXPECT_EQ(shown, text_of(row.items[saved[n]])) << n;
    }
  }
}

TEST(HerowrightOpen, AFileThatIsNoAttributeFileIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;  // after the file's name and ": "
  };
  // A file that is right except for one byte, so the byte named in the message can be no other.
  auto with = [](std::size_t byte, std::uint8_t value) {
    Bytes bytes(attributes::kAttributeFileSize, NoChoice);
    bytes[byte] = value;
    return bytes;
  };
  // The values lie just past the end of each list: 8 where speeds go from 0 to 7, and 7 where shot
  // powers and armor go from 0 to 6. Lengths 23 and 25 do the same for the size. An armor byte is
  // checked although its box is disabled.
  const Case cases[] = {
      {"empty", {}, "0 bytes; an attribute file has 24."},
      {"one byte short", Bytes(23, 0), "23 bytes; an attribute file has 24."},
      {"one byte long", Bytes(25, 0), "more than 24 bytes; an attribute file has 24."},
      {"a level file", Bytes(1003, 0), "more than 24 bytes; an attribute file has 24."},
      {"a speed beyond its list", with(3, 8),
       "byte 3 (Elf Speed) is 8; its list has positions 0 to 7, and 255 for no choice."},
      {"a shot power beyond its list", with(21, 7),
       "byte 21 (Valkyrie Extra Shot Power) is 7; its list has positions 0 to 6, and 255 for "
       "no choice."},
      {"an armor byte beyond its list", with(12, 7),
       "byte 12 (Verivod Extra Armor) is 7; its list has positions 0 to 6, and 255 for no "
       "choice."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.choose({1, "Fast"});
    window.choose({24, "Three"});
    // Typed text leaves the box at -1, so the selection alone would not tell if a refused file had
    // wiped it; the texts in the snapshot do.
    window.box(2)->lineEdit()->setText("typed, not chosen");
    const auto before = window.boxes_shown();
    const attributes::AttributeFile selected = window.form.selection();
    std::string name = dir.write("heroes.atr", c.bytes);
    EXPECT_FALSE(window.open(name));
    EXPECT_EQ(window.boxes_shown(), before);
    EXPECT_EQ(window.form.selection(), selected);
    ASSERT_EQ(window.box_texts.size(), 1u);
    EXPECT_EQ(window.box_texts[0], QString::fromStdString(name + ": " + c.text));
    EXPECT_EQ(window.box_icons[0], QMessageBox::Critical);
  }
}

TEST(HerowrightOpen, AFileThatCannotBeReadShowsItsReasonAndChangesNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.atr");
  // A missing file and a missing folder have different messages, so the first two cases are not
  // the same one twice.
  const std::pair<std::string, const char*> cases[] = {
      {dir.file("missing.atr"), "File not found."},
      {dir.file("nowhere/heroes.atr"), "Invalid filename."},
      {dir.file("folder.atr"), "File access denied."},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    Window window;
    window.choose({5, "Slow"});
    const auto before = window.boxes_shown();
    EXPECT_FALSE(window.open(name));
    EXPECT_EQ(window.boxes_shown(), before);
    EXPECT_EQ(window.box_texts, std::vector<QString>{text});
  }
}

TEST_F(Herowright, ArmorBytesAreReadButTheirBoxesStayWithoutAChoice) {
  Bytes file(attributes::kAttributeFileSize, NoChoice);
  // Bytes 8 to 14 get 0 to 6 and byte 15 gets 6 again, the last position allowed; a plain count
  // would give it 7 and the file would be refused.
  for (std::size_t byte = 8; byte <= 15; ++byte)
    file[byte] = static_cast<std::uint8_t>(byte - 8 < 7 ? byte - 8 : 6);
  file[0] = 3;
  ASSERT_TRUE(window_.open(dir_.write("armor.atr", file)));
  for (int n = 9; n <= 16; ++n) {
    EXPECT_EQ(window_.box(n)->currentIndex(), -1) << n;
    EXPECT_FALSE(window_.box(n)->isEnabled()) << n;
  }
  // The armor values are accepted on reading but held nowhere a save would find them: the new file
  // has 255 in their bytes and keeps only the 3 in byte 0.
  window_.click_save(dir_.file("again.atr"));
  EXPECT_EQ(test_support::read_file(dir_.file("again.atr")), file_of({{0, 3}}));
}

TEST_F(Herowright, CtrlOAsksForAnAttributeFileAndRemembersTheName) {
  std::string name = dir_.write("heroes.atr", file_of({{2, 4}, {18, 6}}));
  window_.choose({1, "Dizzy"});
  window_.box(5)->lineEdit()->setFocus();
  window_.press_open(std::nullopt);
  ASSERT_EQ(window_.requests.size(), 1u) << "the dialog was shown";
  EXPECT_EQ(window_.requests[0].kind, ui::FileRequest::Kind::kOpen);
  EXPECT_EQ(window_.requests[0].filter, "Attribute File (*.atr)");
  const attributes::AttributeFile chosen = window_.form.selection();
  EXPECT_EQ(Bytes(chosen.begin(), chosen.end()), file_of({{0, 6}})) << "a cancel changes nothing";

  window_.press_open(name);
  const attributes::AttributeFile opened = window_.form.selection();
  EXPECT_EQ(Bytes(opened.begin(), opened.end()), file_of({{2, 4}, {18, 6}}));
  // Opened and cancelled just to see which name the dialog proposes after a successful open.
  window_.press_open(std::nullopt);
  ASSERT_EQ(window_.requests.size(), 3u);
  EXPECT_EQ(window_.requests[2].initial_name, QString::fromStdString(name));
  EXPECT_TRUE(window_.box_texts.empty());
}

// After an open, Save's dialog opens in the file's folder with the name last chosen in it, and
// Ctrl+S writes the choices back to the file without a dialog.
TEST_F(Herowright, SaveFollowsTheFileOpenedAndCtrlSWritesItInPlace) {
  std::filesystem::create_directories(dir_.path() / "mine");
  const std::string name = dir_.write("mine/heroes.atr", file_of({{2, 4}}));
  window_.form.show();
  window_.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_.form));
  // Nothing opened yet: Ctrl+S asks, as the save button does.
  window_.answering(std::nullopt,
                    [&] { QTest::keyClick(&window_.form, Qt::Key_S, Qt::ControlModifier); });
  ASSERT_EQ(window_.requests.size(), 1u);
  EXPECT_EQ(window_.requests[0].kind, ui::FileRequest::Kind::kSave);
  EXPECT_TRUE(window_.requests[0].folder.isEmpty());

  ASSERT_TRUE(window_.open(name));
  EXPECT_EQ(window_.form.attribute_file().toStdString(), name);
  window_.choose({1, "Dizzy"});
  window_.answering(std::nullopt,
                    [&] { QTest::keyClick(&window_.form, Qt::Key_S, Qt::ControlModifier); });
  // Still the one request from the first Ctrl+S, when no file was known.
  EXPECT_EQ(window_.requests.size(), 1u) << "Ctrl+S asked nothing";
  EXPECT_EQ(test_support::read_file(name), file_of({{0, 6}, {2, 4}}));
  EXPECT_FALSE(window_.form.choices_changed());

  // The slot is called directly in place of a click; it must ask even though the file's name is
  // known by now, unlike Ctrl+S.
  window_.answering(std::nullopt, [&] { window_.form.BitBtn2Click(nullptr); });
  ASSERT_EQ(window_.requests.size(), 2u) << "the button keeps its dialog";
  EXPECT_EQ(window_.requests[1].folder.toStdString(), (dir_.path() / "mine").string());
  EXPECT_TRUE(window_.box_texts.empty());
}

// ---- program start

// Without a display an editor says so in one line on standard error and ends with 1; when that
// line cannot be written (standard error on a full disk), the exit is still not 0.
TEST(EditorStart, WithoutADisplayEndsWith1WhetherOrNotItsLineCanBeWritten) {
  struct Case {
    const char* program;
    const char* title;
    bool full;  // standard error on /dev/full
  };
  const Case cases[] = {
      {"HEROWRIGHT", "Herowright: ", false},
      {"HEROWRIGHT", "Herowright: ", true},
      {"TILEWRIGHT", "Tilewright: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.full ? " to /dev/full" : ""));
    if (c.full && !std::filesystem::exists("/dev/full"))
      continue;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both display variables are removed and the X11 platform is named outright. A test run may
    // itself have set a platform that needs no display, and the editor would then start and stay
    // open.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess process;
    process.setProcessEnvironment(environment);
    if (c.full)
      process.setStandardErrorFile("/dev/full");
    process.start(QString::fromStdString(test_support::built_program(c.program).string()),
                  {"heroes.atr"});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(process.waitForFinished(30000)) << "it must not wait for a display";
    // An abort inside Qt would end the program as a crash, for which the exit code means nothing,
    // so the way it ended is checked first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // With standard error sent to the device there is nothing to read back, so in that case only
    // the exit is checked.
    if (!c.full) {
      QString errors = QString::fromLocal8Bit(process.readAllStandardError());
      EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
      EXPECT_TRUE(errors.startsWith(c.title)) << errors.toStdString();
    }
  }
}

// Closing with choices changed since the start, the last open or the last save asks first;
// this mends the loss of a session's choices to a closed window.
TEST_F(Herowright, ClosingWithChangedChoicesAsksWhetherToSaveThem) {
  std::vector<QString> questions;
  // Closes, answering a question with `button`, the save dialog with `answer`.
  auto close_answering = [&](QMessageBox::StandardButton button,
                             std::optional<std::string> answer = std::nullopt) {
    // Hooks of its own instead of the window's answering, because here a box may be a question
    // that must be answered with a given button.
    ui::ScopedFileChooser chooser([&](const ui::FileRequest&) -> std::optional<QString> {
      if (!answer)
        return std::nullopt;
      return QString::fromStdString(*answer);
    });
    ui::ScopedBoxShower shower([&](QMessageBox& box) {
      // A failed save brings up an error box during the same close; the icon tells it from the
      // question, so it is recorded and no button is looked for in it.
      if (box.icon() != QMessageBox::Question) {
        window_.box_texts.push_back(box.text());
        return;
      }
      questions.push_back(box.text());
      // The button must be one that the question offers; for any other, button() gives null.
      box.button(button)->click();
    });
    bool closed = window_.form.close();
    // Closing hides the form but does not destroy it, as it is a member of the window. It is shown
    // again so that the next close starts from an open one.
    if (closed)
      window_.form.show();
    return closed;
  };
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "nothing chosen";
  EXPECT_TRUE(questions.empty());

  window_.choose({1, "Insane"});
  EXPECT_FALSE(close_answering(QMessageBox::Cancel));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Save changes to the attributes before closing?");
  EXPECT_EQ(window_.box(1)->currentText(), "Insane") << "Cancel keeps the choices";
  // Discard lets the window close but leaves the choice as it is and still unsaved, which is why
  // the next close asks again.
  EXPECT_TRUE(close_answering(QMessageBox::Discard));

  // Save: closes only once the file is written.
  EXPECT_FALSE(close_answering(QMessageBox::Save)) << "the dialog cancelled";
  // A save that fails must keep the window open just as a cancelled dialog does, or the choices
  // would be lost with it.
  EXPECT_FALSE(close_answering(QMessageBox::Save, dir_.file("missing/x.atr")));
  EXPECT_EQ(window_.box_texts, std::vector<QString>{"Invalid filename."});
  EXPECT_TRUE(close_answering(QMessageBox::Save, dir_.file("saved.atr")));
  EXPECT_EQ(test_support::read_file(dir_.file("saved.atr")), file_of({{0, 7}}));
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "saved: no question";
  // One question for Cancel, one for Discard and three for Save; the closes with nothing changed
  // added none.
  EXPECT_EQ(questions.size(), 5u);

  // Chosen back to what was saved: no change. An opened file is what the user's file holds.
  window_.choose({1, "Slug"});
  // Leaving a choice and coming back to it counts as no change, so the present choices are
  // compared with those saved; a mark set at every change would still ask.
  window_.choose({1, "Insane"});
  EXPECT_FALSE(window_.form.choices_changed());
  // All 24 bytes are 0, armor included, while the armor boxes stay without a choice. The selection
  // thus differs from the file's bytes right after the open, and that must not count as a change
  // of the user's.
  ASSERT_TRUE(window_.open(dir_.write("other.atr", test_support::filled(24, 0))));
  EXPECT_TRUE(close_answering(QMessageBox::Cancel)) << "right after an open";
  EXPECT_EQ(questions.size(), 5u);
}

}  // namespace
