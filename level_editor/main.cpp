// TILEWRIGHT, the maze editor: the main window, then the hidden About box, then the message
// loop until the main window closes.
#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "ui_common/application.h"
#include "ui_common/xpm.h"

int main(int argc, char** argv) {
  auto app = ui::open_application(argc, argv);
  TForm1 Form1;
  QApplication::setWindowIcon(ui::load_picture(":/pictures/tilewright_icon.xpm"));
  Form1.show();
  TAboutBox AboutBox;
  Form1.set_about_box(&AboutBox);
  return app->exec();
}
