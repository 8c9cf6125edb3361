// Unit Unit1: the attribute editor's one window, TForm1. The user's choices live only in the
// selections of its 24 combo boxes; the save button writes them as an attribute file, Ctrl+S
// writes them back to the file they came from or were last saved to, and Ctrl+O (or a file
// named on the command line) sets them from one. Closing the window with
// choices changed since the last open or save asks whether to save them.
#pragma once

#include <QWidget>
#include <array>

#include "attribute_editor/core/attribute_file.h"
#include "ui_common/file_dialog.h"

class QComboBox;

namespace herowright {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window with every box showing its caption and no item selected.
  explicit TForm1(QWidget* parent = nullptr);

  // What a save would write now: byte n is the selected position of ComboBox(n + 1), NoChoice
  // where none is selected. The text typed into a box is never read.
  attributes::AttributeFile selection() const;

  // Asks for a file name through SaveDialog2 and writes selection() under it, exactly as
  // returned: no extension is added and an existing file is replaced without a question. A
  // cancel writes nothing. A failure shows its reason in the error box and leaves an existing
  // file as it was and no partial file behind.
  void BitBtn2Click(QObject* sender);
  // Save as BitBtn2Click runs it; true when the file was written, false for a cancel or a
  // failure. Its dialog opens in the folder of attribute_file(), offering the name last chosen
  // in it.
  bool save_attributes();
  // Ctrl+S: writes the choices to attribute_file() without a dialog; with none, save_attributes.
  bool save_in_place();
  // The file the choices were last opened from or saved to; empty until then.
  const QString& attribute_file() const { return attribute_file_; }
  // Whether the choices differ from those last opened, saved or started with (none made).
  bool choices_changed() const { return selection() != saved_; }

  // Ctrl+O: asks for an attribute file through OpenDialog1 and opens it (open_attributes). A
  // cancel changes nothing.
  void open_click();
  // Reads the attribute file `name` and, when it is one (accept_attribute_file takes it),
  // selects in each enabled box the position its byte gives, or no item for NoChoice, which
  // shows the box's caption again. The armor bytes are read and checked but, like the boxes
  // they belong to, not used. A file that cannot be read, is not 24 bytes long or holds a
  // byte outside its list changes nothing; the error box says why. True when opened.
  bool open_attributes(const QString& name);
  // Sets the enabled boxes as above, from bytes already checked.
  void show_attributes(const attributes::AttributeFile& file);

 protected:
  // With choices changed since the last open or save: asks whether to save them first (Save
  // closes only when the save succeeds, Cancel keeps the window).
  void closeEvent(QCloseEvent* event) override;

 private:
  void create_headings();
  void create_boxes();
  void create_timer_controls();
  void create_save_button();
  void set_tab_order();
  // Writes the choices under `name`, as Save does once its dialog has returned it.
  bool write_attributes(const QString& name);
  // The choices' file is `name` now, and Save's dialog opens in its folder.
  void follow_file(const QString& name);

  std::array<QComboBox*, attributes::kAttributeFileSize> boxes_{};  // [n] fills byte n
  attributes::AttributeFile saved_{};  // what the user's file holds, as far as the window knows
  QString attribute_file_;
  QWidget* BitBtn2 = nullptr;
  QWidget* ScrollBar1 = nullptr;
  QWidget* ScrollBar2 = nullptr;
  ui::FileDialog SaveDialog2;
  ui::FileDialog OpenDialog1;
};

}  // namespace herowright
