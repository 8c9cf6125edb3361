#include "ui_common/application.h"

#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui_common/error_box.h"
#include "ui_common/lock_wait_window.h"

namespace ui {

namespace {

// The toolkit's messages while the platform opens, held back until we know whether it did:
// on failure it prints several lines and aborts, where one line of ours says enough.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

std::vector<HeldMessage>& held_messages() {
  static std::vector<HeldMessage> messages;
  return messages;
}

std::string& program_title() {
  static std::string title;
  return title;
}

void hold_startup_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s: no display could be opened; set DISPLAY or run under xvfb-run.\n",
                 program_title().c_str());
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
  }
  held_messages().push_back({type, context.category ? context.category : "", text});
}

}  // namespace

std::unique_ptr<QApplication> open_application(int& argc, char** argv) {
  program_title() =
      title_from_program_path(QString::fromLocal8Bit(argc > 0 ? argv[0] : "")).toStdString();
  // Fractional factors would blur the 16-pixel pictures; whole ones keep every pixel square.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

  QtMessageHandler previous = qInstallMessageHandler(hold_startup_message);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  for (const HeldMessage& held : held_messages()) {
    QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
    qt_message_output(held.type, context, held.text);
  }
  held_messages().clear();

  // Every wait of the file layer for another run's lock shows in a window with its Cancel,
  // for the whole life of the application.
  static LockWaitWindow lock_waits;

  // The windows' fixed geometry was laid out for classic bevelled controls.
  if (QStyleFactory::keys().contains("Windows"))
    QApplication::setStyle("Windows");
  return app;
}

QFont window_font() {
  QFont font("DejaVu Sans");
  font.setPixelSize(11);  // 13 pixels from top to bottom of a line
  font.setBold(true);
  return font;
}

QFont dialog_button_font() {
  QFont font("DejaVu Sans");
  font.setPixelSize(9);  // 11 pixels a line
  font.setBold(true);
  return font;
}

}  // namespace ui
