// Starting a windowed program of the suite, and the fonts its windows use.
#pragma once

#include <QApplication>
#include <QFont>
#include <memory>

namespace ui {

// The exit code of a windowed program that cannot open a display.
inline constexpr int kExitNoDisplay = 1;

// Creates the application with whole-factor screen scaling and the suite's look. When the
// platform cannot be opened (no display), prints one line to standard error and ends the
// process with kExitNoDisplay instead of the toolkit's abort. Qt's own options (-platform and
// the like) are taken out of argc and argv, which must outlive the application.
std::unique_ptr<QApplication> open_application(int& argc, char** argv);

// Stands in for the 13-pixel "System" font the windows were laid out for.
QFont window_font();
// Stands in for the 11-pixel bold "MS Sans Serif" of a standard dialog button.
QFont dialog_button_font();

}  // namespace ui
