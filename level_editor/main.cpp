// TILEWRIGHT, the maze editor: the main window, then the hidden About box, then the message
// loop until the main window closes. The command line (command_line.h) may name a level file,
// or a ROM set and one of its mazes, to open at start as Load would, and a scale for the
// window; --help and --version print and end before any window opens, and a command line that
// fits neither form is refused on standard error with kExitUsage, also before any window.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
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

// The main window's outer size at scale 1.
constexpr int kFrameWidth = 906;
constexpr int kFrameHeight = 601;

QString local_name(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

int refuse(const tilewright::UsageError& usage) {
  std::fputs(tilewright::usage_text(usage).c_str(), stderr);
  return tilewright::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  auto prepared = tilewright::prepare_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* usage = std::get_if<tilewright::UsageError>(&prepared))
    return refuse(*usage);
  const auto& line = std::get<tilewright::PreparedCommandLine>(prepared);
  using Request = tilewright::PreparedCommandLine::Request;
  if (line.request != Request::kRun) {
    std::string text =
        line.request == Request::kHelp ? tilewright::help_text() : tilewright::version_text();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Read by the toolkit as it starts: every picture a whole factor larger, each pixel a block.
  if (line.scale > 1)
    ::setenv("QT_SCALE_FACTOR", std::to_string(line.scale).c_str(), 1);

  // The arguments without --scale; the application takes Qt's own options (-platform and the
  // like) out of them.
  std::vector<std::string> kept{argc > 0 ? argv[0] : "TILEWRIGHT"};
  kept.insert(kept.end(), line.rest.begin(), line.rest.end());
  std::vector<char*> kept_argv;
  for (std::string& arg : kept)
    kept_argv.push_back(arg.data());
  kept_argv.push_back(nullptr);
  int kept_argc = static_cast<int>(kept.size());
  // The application takes its own options out of the list: a second start needs them again.
  std::vector<char*> again_argv = kept_argv;
  auto app = ui::open_application(kept_argc, kept_argv.data());
  if (line.scale > 1) {
    // The screen's free area in its own pixels, as the toolkit at this scale reports it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size() * line.scale;
    const int used = tilewright::fitting_scale(line.scale, kFrameWidth, kFrameHeight, room.width(),
                                               room.height());
    if (used != line.scale) {
      std::fputs(tilewright::scale_notice(line.scale, used, room.width(), room.height()).c_str(),
                 stderr);
      app.reset();
      if (used > 1)
        ::setenv("QT_SCALE_FACTOR", std::to_string(used).c_str(), 1);
      else
        ::unsetenv("QT_SCALE_FACTOR");
      kept_argc = static_cast<int>(kept.size());
      kept_argv = again_argv;
      app = ui::open_application(kept_argc, kept_argv.data());
    }
  }
  auto command_line = tilewright::parse_command_line(
      std::vector<std::string>(kept_argv.data() + 1, kept_argv.data() + kept_argc));
  if (auto* usage = std::get_if<tilewright::UsageError>(&command_line))
    return refuse(*usage);
  const tilewright::StartFiles& files = std::get<tilewright::StartFiles>(command_line);

  tilewright::TForm1 Form1;
  QApplication::setWindowIcon(ui::load_picture(":/pictures/tilewright_icon.xpm"));
  Form1.show();
  tilewright::TAboutBox AboutBox;
  Form1.set_about_box(&AboutBox);
  // After show, so that an error box stands over the window as it does for Load.
  if (files.level_file) {
    Form1.open_start_level(local_name(*files.level_file));
  } else if (!files.rom_images.empty()) {
    QStringList names;
    for (const std::string& name : files.rom_images)
      names << local_name(name);
    Form1.maze_browser().open_maze(names, files.maze);
  }
  return app->exec();
}
