// Times whole runs of the three console programs, each answered on standard input, against a
// do-nothing C++ program started the same way, and prints the figures. The programs should
// cost little more than starting a process: they read at most 64 KiB and ask a few questions.
//
// startup BIN_DIR NOOP [RUNS] [FOLDER]   (FOLDER: where the scratch files go; default the temp
// folder)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, std::size_t size, unsigned char value) {
  std::ofstream out(path, std::ios::binary);
  std::string bytes(size, static_cast<char>(value));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs the program once with the given file as standard input and output to /dev/null.
double run_once(const std::string& program, const fs::path& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto stop = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) ||
      (WEXITSTATUS(status) != 0 && program.find("noop") == std::string::npos)) {
    std::fprintf(stderr, "%s ended with status %d\n", program.c_str(), status);
    std::exit(1);
  }
  return std::chrono::duration<double, std::micro>(stop - start).count();
}

double median_run(const std::string& program, const fs::path& input, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i)
    times.push_back(run_once(program, input));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup BIN_DIR NOOP [RUNS] [FOLDER]\n");
    return 2;
  }
  fs::path bin = argv[1];
  std::string noop = argv[2];
  int runs = argc > 3 ? std::atoi(argv[3]) : 200;

  fs::path scratch_root = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path();
  fs::path dir = scratch_root / ("dunmarrow-startup-" + std::to_string(getpid()));
  fs::create_directories(dir);
  write_bytes(dir / "10A", 0x4000, 0x00);
  write_bytes(dir / "10B", 0x4000, 0x00);
  write_bytes(dir / "6A", 0x8000, 0x11);
  write_bytes(dir / "6B", 0x8000, 0x22);
  write_bytes(dir / "a.lvl", 1003, 0x00);
  write_bytes(dir / "h.atr", 24, 0xFF);
  auto d = [&](const char* name) { return (dir / name).string(); };
  struct Program {
    const char* name;
    std::string answers;
  };
  const Program programs[] = {
      {"CHIP_DIG", d("10A") + "\n" + d("10B") + "\n" + d("out.lvl") + "\n1\n"},
      {"CHIP_MAKE", "1\n" + d("10A") + "\n" + d("10B") + "\n" + d("n10A") + "\n" + d("n10B") +
                        "\n" + d("a.lvl") + "\n" + d("5A") + "\n" + d("5B") + "\n"},
      {"CHIP_HERO",
       d("6A") + "\n" + d("6B") + "\n" + d("h.atr") + "\n" + d("n6A") + "\n" + d("n6B") + "\n"},
  };

  fs::path empty = dir / "empty-input";
  std::ofstream(empty).close();
  double base = median_run(noop, empty, runs);
  std::printf("%-10s %10s %8s\n", "program", "median us", "ratio");
  std::printf("%-10s %10.0f %8.2f\n", "noop", base, 1.0);
  for (const Program& p : programs) {
    fs::path exe = bin / p.name;
    if (!fs::exists(exe)) {
      std::printf("%-10s %10s\n", p.name, "(not built)");
      continue;
    }
    fs::path input = dir / (std::string(p.name) + ".in");
    std::ofstream(input) << p.answers;
    double t = median_run(exe.string(), input, runs);
    std::printf("%-10s %10.0f %8.2f   (target: ratio within 1.5)\n", p.name, t, t / base);
  }
  fs::remove_all(dir);
  return 0;
}
