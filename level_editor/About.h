// Unit About: the maze editor's About box, TAboutBox. One box lives as long as the program;
// it is shown modeless and hidden again as often as asked.
#pragma once

#include <QDialog>

class QPushButton;

namespace ui {
class Image;
}

namespace tilewright {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  // Hides the box; it stays for the next time. Enter and the frame's close command do the same.
  void OKButtonClick(QObject* sender);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ui::Image* ProgramIcon = nullptr;
  QPushButton* OKButton = nullptr;
};

}  // namespace tilewright
