// Takes the picture of the maze editor used in the documentation: the main window as the screen
// shows it, optionally with a level loaded through the Load command.
//
// tilewright_screenshot OUT.png [LEVEL.lvl]
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "ui_common/application.h"
#include "ui_common/file_dialog.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tilewright_screenshot OUT.png [LEVEL.lvl]\n");
    return 2;
  }
  auto app = ui::open_application(argc, argv);
  tilewright::TForm1 Form1;
  tilewright::TAboutBox AboutBox;
  Form1.set_about_box(&AboutBox);
  Form1.show();
  if (argc >= 3) {
    // Through the Load command itself, its dialog answered with the name given.
    QString level = QString::fromLocal8Bit(argv[2]);
    ui::ScopedFileChooser answer([&](const ui::FileRequest&) { return level; });
    Form1.BitBtn1Click(nullptr);
  }
  QString out = QString::fromLocal8Bit(argv[1]);
  int status = 1;
  QTimer::singleShot(300, [&] {
    QPixmap shot =
        Form1.screen()->grabWindow(0, Form1.x(), Form1.y(), Form1.width(), Form1.height());
    status = shot.save(out) ? 0 : 1;
    app->quit();
  });
  app->exec();
  return status;
}
