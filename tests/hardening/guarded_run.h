// Runs a built console program as run_program does, but under a time limit, and, where a case
// needs the system to refuse access, as an unprivileged user: tests run as root, whom no
// permission stops.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hardening {

enum class RunAs { kCaller, kUnprivileged };

struct GuardedRun {
  int exit_code;
  std::string out;
  bool hung;  // the time limit ended it
};

// Starts $DUNMARROW_BIN/<program> in `dir` with `input` on standard input. A program still
// running after the limit is killed and reported as hung.
GuardedRun run_guarded(const std::string& program, const std::string& input,
                       const std::filesystem::path& dir, RunAs as = RunAs::kCaller);

// Nothing when RunAs::kUnprivileged refuses what it should (the caller is no superuser, or
// setpriv or runuser can drop to nobody); otherwise why it cannot.
std::optional<std::string> refusals_unavailable();

// Opens the folder to everyone, so that a program run as nobody can work in it.
void open_to_everyone(const std::filesystem::path& dir);

}  // namespace hardening
