// HEROWRIGHT, the attribute editor: its one window, then the message loop until it closes.
#include "attribute_editor/Unit1.h"
#include "ui_common/application.h"

int main(int argc, char** argv) {
  auto app = ui::open_application(argc, argv);
  TForm1 Form1;
  Form1.show();
  return app->exec();
}
