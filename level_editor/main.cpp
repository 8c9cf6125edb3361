// TILEWRIGHT, the maze editor: the main window, then the hidden About box, then the message
// loop until the main window closes. TILEWRIGHT [LEVEL.lvl]: a level file named first is loaded
// as Load would load it; any further arguments are ignored.
#include <QFile>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "ui_common/application.h"
#include "ui_common/xpm.h"

int main(int argc, char** argv) {
  // Takes Qt's own options (-platform and the like) out of argv.
  auto app = ui::open_application(argc, argv);
  tilewright::TForm1 Form1;
  QApplication::setWindowIcon(ui::load_picture(":/pictures/tilewright_icon.xpm"));
  Form1.show();
  tilewright::TAboutBox AboutBox;
  Form1.set_about_box(&AboutBox);
  // After show, so that an error box stands over the window as it does for Load.
  if (argc >= 2)
    Form1.open_level(QFile::decodeName(argv[1]));
  return app->exec();
}
