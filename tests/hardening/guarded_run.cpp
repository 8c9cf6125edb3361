#include "tests/hardening/guarded_run.h"

#include <unistd.h>

#include <vector>

#include "tests/support/run_program.h"

namespace hardening {

namespace {

constexpr const char* kLimitSeconds = "30";  // a sanitizer build is slow, a hang is endless
constexpr int kTimedOut = 124;

// The full name of a system tool, or an empty one when it is not installed.
std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/"}) {
    std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0)
      return path;
  }
  return {};
}

// The words that start a command as nobody, found once: setpriv, else runuser, provided it
// really gives nobody's id (both need the superuser's rights); empty when neither does.
const std::vector<std::string>& drop_words() {
  static const std::vector<std::string> words = [] {
    const std::vector<std::vector<std::string>> candidates = {
        {tool("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups", "--"},
        {tool("runuser"), "-u", "nobody", "--"},
    };
    for (const auto& candidate : candidates) {
      if (candidate.front().empty())
        continue;
      std::vector<std::string> args(candidate.begin() + 1, candidate.end());
      args.insert(args.end(), {tool("id"), "-u"});
      try {
        auto run = test_support::run_program(candidate.front(), "", "/", args);
        if (run.exit_code == 0 && run.out == "65534\n")
          return candidate;
      } catch (const std::exception&) {
      }
    }
    return std::vector<std::string>{};
  }();
  return words;
}

}  // namespace

GuardedRun run_guarded(const std::string& program, const std::string& input,
                       const std::filesystem::path& dir, RunAs as) {
  std::vector<std::string> args{"--kill-after=5", kLimitSeconds};
  if (as == RunAs::kUnprivileged && ::geteuid() == 0) {
    args.insert(args.end(), drop_words().begin(), drop_words().end());
  }
  args.push_back(test_support::built_program(program).string());
  auto run = test_support::run_program(tool("timeout"), input, dir, args);
  return {run.exit_code, run.out, run.exit_code == kTimedOut || run.exit_code == 128 + 9};
}

std::optional<std::string> refusals_unavailable() {
  if (::geteuid() != 0)
    return std::nullopt;
  if (!drop_words().empty())
    return std::nullopt;
  return "running as root, and neither setpriv nor runuser can drop to nobody";
}

void open_to_everyone(const std::filesystem::path& dir) {
  std::filesystem::permissions(dir, std::filesystem::perms::all);
}

}  // namespace hardening
