// HEROWRIGHT, the attribute editor: its one window, then the message loop until it closes.
// HEROWRIGHT [FILE.atr]: an attribute file named first is opened as Ctrl+O opens one; any
// further arguments are ignored.
#include <QFile>

#include "attribute_editor/Unit1.h"
#include "ui_common/application.h"

int main(int argc, char** argv) {
  // Takes Qt's own options (-platform and the like) out of argv.
  auto app = ui::open_application(argc, argv);
  herowright::TForm1 Form1;
  Form1.show();
  // After show, so that an error box stands over the window.
  if (argc >= 2)
    Form1.open_attributes(QFile::decodeName(argv[1]));
  return app->exec();
}
