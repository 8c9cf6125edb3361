// Times the maze editor from process start to its main window's first frame, and its peak
// memory by then, against an empty Qt window of the same size started the same way. Prints
// the figures; the display is whatever the environment names (offscreen, an Xvfb, ...).
//
// tilewright_start [RUNS]        runs each kind RUNS times (default 15), interleaved
// tilewright_start --child KIND  one run of KIND ("empty" or "editor"), printing its figures
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "level_editor/About.h"
#include "level_editor/Grid.h"
#include "ui_common/application.h"
#include "ui_common/xpm.h"

extern char** environ;

namespace {

constexpr const char* kStartVariable = "TILEWRIGHT_BENCH_SPAWNED_NS";

// The monotonic clock is common to all processes of the system, so the parent's reading can be
// subtracted from the child's. 2 s and 5 ns give 2000000005.
long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Reports once the first paint of `window` has been flushed: the zero timer runs after the
// paint and flush that sent the event.
class FirstFrame : public QObject {
 public:
  explicit FirstFrame(long long spawned) : spawned_(spawned) {}

  // Acts on the first paint alone: seen_ is set before the timer is posted, so a second paint
  // ahead of the report posts no other. The event is passed on, so the window still draws.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [this] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Nanoseconds over 1e6 are milliseconds: 250000000 prints as 250.000. run_once scans for
        // these two fields.
        std::printf("%.3f %ld\n", static_cast<double>(now_ns() - spawned_) / 1e6, usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  long long spawned_;
  bool seen_ = false;
};

// The filter is made ahead of the application and the windows, so it outlives them. Without the
// variable, as when started by hand, it counts from here and not from the spawn.
int run_child(const std::string& kind, int argc, char** argv) {
  const char* spawned = std::getenv(kStartVariable);
  FirstFrame first(spawned ? std::atoll(spawned) : now_ns());
  if (kind == "empty") {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(898, 574);
    window.move(23, 24);
    window.installEventFilter(&first);
    window.show();
    return app.exec();
  }
  // As the program starts.
  auto app = ui::open_application(argc, argv);
  tilewright::TForm1 Form1;
  QApplication::setWindowIcon(ui::load_picture(":/pictures/tilewright_icon.xpm"));
  Form1.installEventFilter(&first);
  Form1.show();
  tilewright::TAboutBox AboutBox;
  Form1.set_about_box(&AboutBox);
  return app->exec();
}

struct Figures {
  double ms;
  long max_rss_kib;
};

// Starts this same program again with its stdout on a pipe, reads the line of figures and collects
// the exit status. A failed run ends the whole benchmark, so no median includes one.
Figures run_once(const char* self, const char* kind) {
  int out[2];
  if (pipe(out) != 0)
    std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char child_flag[] = "--child";
  std::string kind_arg = kind;
  char* args[] = {const_cast<char*>(self), child_flag, kind_arg.data(), nullptr};
  // Read just before the spawn, so that loading the program counts too. It has to be set by then,
  // as the child gets environ as it stands.
  std::string stamp = std::to_string(now_ns());
  setenv(kStartVariable, stamp.c_str(), 1);
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", self);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read: with it open, a child that died without
  // printing would leave the read waiting for ever.
  close(out[1]);
  // Zeroed, and read one byte short of its size, so sscanf finds a terminated string.
  char text[128] = {};
  ssize_t n = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Figures figures{};
  if (n <= 0 || std::sscanf(text, "%lf %ld", &figures.ms, &figures.max_rss_kib) != 2 ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the %s run failed (status %d)\n", kind, status);
    std::exit(1);
  }
  return figures;
}

// Sorts its own copy. An even count gives the upper of the middle two: of 4 values, index 2, the
// third smallest. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return run_child(argv[2], argc, argv);

  // atoi gives 0 for a word that is no number; max lifts it to 1, so median and least have a value
  // to work on.
  int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::vector<double> empty_ms, editor_ms, empty_mib, editor_mib;
  // Alternating the kinds spreads a drift in the machine's load over both.
  for (int i = 0; i < runs; ++i) {
    Figures e = run_once(argv[0], "empty");
    Figures t = run_once(argv[0], "editor");
    empty_ms.push_back(e.ms);
    editor_ms.push_back(t.ms);
    empty_mib.push_back(static_cast<double>(e.max_rss_kib) / 1024.0);
    editor_mib.push_back(static_cast<double>(t.max_rss_kib) / 1024.0);
  }
  double e_ms = median(empty_ms), t_ms = median(editor_ms);
  double e_mib = median(empty_mib), t_mib = median(editor_mib);
  std::printf("platform %s, %d runs each, medians (fastest runs in brackets)\n",
              platform ? platform : "(default)", runs);
  std::printf(
      "  first frame:  empty window %6.1f ms (%5.1f)  editor %6.1f ms (%5.1f)  ratio %.2f (%.2f)\n",
      e_ms, least(empty_ms), t_ms, least(editor_ms), t_ms / e_ms,
      least(editor_ms) / least(empty_ms));
  std::printf("  peak memory:  empty window %8.1f MiB  editor %8.1f MiB  extra %.1f MiB\n", e_mib,
              t_mib, t_mib - e_mib);
  return 0;
}
