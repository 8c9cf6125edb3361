// TILEWRIGHT, the maze editor: the main window, then the hidden About box, then the message
// loop until the main window closes. The command line (command_line.h) may name a level file,
// or a ROM set and one of its mazes, to open at start as Load would; one that fits neither
// form is refused on standard error with kUsageExit before any window opens.
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "level_editor/MazeBrowser.h"
#include "level_editor/command_line.h"
#include "ui_common/application.h"
#include "ui_common/xpm.h"

namespace {

QString local_name(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace

int main(int argc, char** argv) {
  // Takes Qt's own options (-platform and the like) out of argv.
  auto app = ui::open_application(argc, argv);
  auto command_line =
      tilewright::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* usage = std::get_if<tilewright::UsageError>(&command_line)) {
    std::fputs(tilewright::usage_text(*usage).c_str(), stderr);
    return tilewright::kUsageExit;
  }
  const tilewright::StartFiles& files = std::get<tilewright::StartFiles>(command_line);

  tilewright::TForm1 Form1;
  QApplication::setWindowIcon(ui::load_picture(":/pictures/tilewright_icon.xpm"));
  Form1.show();
  tilewright::TAboutBox AboutBox;
  Form1.set_about_box(&AboutBox);
  // After show, so that an error box stands over the window as it does for Load.
  if (files.level_file) {
    Form1.open_level(local_name(*files.level_file));
  } else if (!files.rom_images.empty()) {
    QStringList names;
    for (const std::string& name : files.rom_images)
      names << local_name(name);
    Form1.maze_browser().open_maze(names, files.maze);
  }
  return app->exec();
}
