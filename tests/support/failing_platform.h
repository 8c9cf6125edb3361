// The file layer's platform with calls that fail on purpose, on POSIX and Windows alike: put in
// the writer's place by files::ScopedPlatform, it hands every call to the system's platform and
// counts those that open, read, write, change, lock or remove files; the n-th of them (counted
// from 1, over every file of the run) fails with the code chosen, that once or that one and
// every one after it. Status queries, names, waits, signals and closing what was opened only to
// look up, check or lock are never counted. A caller that cannot report where a file was left
// (the editors' fixed error texts) spares the clean-up calls, the removals and a folder's
// sync, which come after the outputs are in place.
#pragma once

#include <cerrno>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rom_files/platform.h"

namespace test_support {

class FailingPlatform : public files::Platform {
 public:
  enum class Mode { kOnce, kForEver };
  enum class Spare { kNothing, kCleanUp };

  // fail_at INT_MAX: nothing fails, and calls() counts a whole run.
  explicit FailingPlatform(int fail_at = INT_MAX, Mode mode = Mode::kOnce, int error = EIO,
                           Spare spare = Spare::kNothing)
      : fail_at_(fail_at), mode_(mode), error_(error), spare_(spare) {}

  int calls() const { return calls_; }
  // The name of each call counted, in order ("open", "rename", ...).
  const std::vector<std::string>& log() const { return log_; }
  bool failed() const { return failures_ > 0; }
  // Runs before the n-th call is made (n counted from 1), whether or not it fails: where a
  // test delivers a signal at a step of the writer's.
  void before_each_call(std::function<void(int n, const std::string& call)> hook) {
    hook_ = std::move(hook);
  }
  // From now on a signal that was to end the process is only noted (ended_by), for a test
  // that cannot end in a child process of its own.
  void note_ends_only() { note_ends_only_ = true; }
  const std::vector<int>& ended_by() const { return ended_by_; }

  std::optional<files::Handle> descriptor_named(const std::string& path) override {
    return os().descriptor_named(path);
  }
  files::Handle descriptor(int fd) override { return os().descriptor(fd); }
  files::Outcome<files::Handle> open(const std::string& path, files::OpenFor how) override {
    // A folder opened to be locked is the lock's own step, counted there.
    if (how != files::OpenFor::kLocking && fail("open"))
      return {{}, error_};
    return os().open(path, how);
  }
  files::Outcome<files::Handle> reopen(files::Handle looked_up, const std::string& path,
                                       files::OpenFor how) override {
    return fail("open") ? files::Outcome<files::Handle>{{}, error_}
                        : os().reopen(looked_up, path, how);
  }
  // Closed whether or not the call is made to fail, as a failing close still closes.
  int close(files::Handle handle) override {
    const bool failing = fail("close");
    const int code = os().close(handle);
    return failing ? error_ : code;
  }
  void release(files::Handle handle) override { os().release(handle); }

  files::Outcome<files::FileStatus> status(const std::string& path, bool follow) override {
    return os().status(path, follow);
  }
  files::Outcome<files::FileStatus> status(files::Handle handle) override {
    return os().status(handle);
  }
  files::Outcome<std::string> read_link(const std::string& path) override {
    return os().read_link(path);
  }
  std::optional<std::string> kernel_name(files::Handle handle,
                                         const std::string& opened_as) override {
    return os().kernel_name(handle, opened_as);
  }

  files::Outcome<std::size_t> read(files::Handle handle, std::span<std::uint8_t> into) override {
    return fail("read") ? files::Outcome<std::size_t>{0, error_} : os().read(handle, into);
  }
  int wait_readable(files::Handle handle, int wait_ms) override {
    return os().wait_readable(handle, wait_ms);
  }
  files::Outcome<std::size_t> write(files::Handle handle,
                                    std::span<const std::uint8_t> bytes) override {
    return fail("write") ? files::Outcome<std::size_t>{0, error_} : os().write(handle, bytes);
  }
  int wait_writable(files::Handle handle, int wait_ms) override {
    return os().wait_writable(handle, wait_ms);
  }
  int set_waiting(files::Handle handle) override { return os().set_waiting(handle); }
  int sync(files::Handle handle) override { return fail("sync") ? error_ : os().sync(handle); }
  int sync_folder(files::Handle folder) override {
    if (spare_ == Spare::kCleanUp)
      return os().sync_folder(folder);
    return fail("sync_folder") ? error_ : os().sync_folder(folder);
  }

  int set_mode(files::Handle handle, std::uint32_t mode) override {
    return fail("set_mode") ? error_ : os().set_mode(handle, mode);
  }
  int set_owner(files::Handle handle, std::uint32_t owner, std::uint32_t group) override {
    return fail("set_owner") ? error_ : os().set_owner(handle, owner, group);
  }
  int copy_extended_attributes(const std::string& from, files::Handle to) override {
    return fail("copy_extended_attributes") ? error_ : os().copy_extended_attributes(from, to);
  }

  int try_lock(files::Handle folder, files::LockKind kind) override {
    return fail("try_lock") ? error_ : os().try_lock(folder, kind);
  }
  int unlock(files::Handle folder) override {
    return fail("unlock") ? error_ : os().unlock(folder);
  }

  files::Outcome<std::vector<std::string>> folder_entries(const std::string& path) override {
    return os().folder_entries(path);
  }
  int make_folder(const std::string& path) override {
    return fail("make_folder") ? error_ : os().make_folder(path);
  }
  int remove_folder(const std::string& path) override {
    if (spare_ == Spare::kCleanUp)
      return os().remove_folder(path);
    return fail("remove_folder") ? error_ : os().remove_folder(path);
  }
  int rename(const std::string& from, const std::string& to) override {
    return fail("rename") ? error_ : os().rename(from, to);
  }
  int remove(const std::string& path) override {
    if (spare_ == Spare::kCleanUp)
      return os().remove(path);
    return fail("remove") ? error_ : os().remove(path);
  }
  int hard_link(const std::string& from, const std::string& to) override {
    return fail("hard_link") ? error_ : os().hard_link(from, to);
  }
  bool replace_keeps_old() override { return os().replace_keeps_old(); }
  int replace(const std::string& from, const std::string& to, const std::string& keep_as,
              bool& old_left) override {
    old_left = false;
    return fail("replace") ? error_ : os().replace(from, to, keep_as, old_left);
  }

  std::pair<std::string, std::string> split_name(const std::string& path) override {
    return os().split_name(path);
  }
  std::string join(const std::string& dir, const std::string& name) override {
    return os().join(dir, name);
  }
  std::string name_key(const std::string& name) override { return os().name_key(name); }
  std::uint32_t creation_mask() override { return os().creation_mask(); }
  std::uint32_t user() override { return os().user(); }
  std::uint64_t process_id() override { return os().process_id(); }
  void pause_briefly() override { os().pause_briefly(); }
  std::unique_ptr<files::SignalHold> hold_signals() override { return os().hold_signals(); }
  bool signal_came() override { return os().signal_came(); }
  void end_by_signal(int signal) override {
    ended_by_.push_back(signal);
    if (!note_ends_only_)
      os().end_by_signal(signal);
  }

 protected:
  static files::Platform& os() { return files::system_platform(); }

  // Counts the call; true when it is to fail.
  bool fail(const char* call) {
    ++calls_;
    log_.push_back(call);
    if (hook_)
      hook_(calls_, log_.back());
    const bool failing = mode_ == Mode::kOnce ? calls_ == fail_at_ : calls_ >= fail_at_;
    if (failing)
      ++failures_;
    return failing;
  }

  int error() const { return error_; }

 private:
  int fail_at_;
  Mode mode_;
  int error_;
  Spare spare_;
  int calls_ = 0;
  int failures_ = 0;
  std::vector<std::string> log_;
  std::vector<int> ended_by_;
  bool note_ends_only_ = false;
  std::function<void(int, const std::string&)> hook_;
};

inline void PrintTo(FailingPlatform::Mode mode, std::ostream* os) {
  *os << (mode == FailingPlatform::Mode::kOnce ? "once" : "for ever");
}

// The failures a sweep of the writer's calls tries at each call: a disk's, a permission's (once
// and for ever) and a signal's (once: the writer makes an interrupted call again).
struct SweptFailure {
  int code;
  FailingPlatform::Mode mode;
};
inline constexpr SweptFailure kSweptFailures[] = {
    {EIO, FailingPlatform::Mode::kOnce},    {EIO, FailingPlatform::Mode::kForEver},
    {ENOSPC, FailingPlatform::Mode::kOnce}, {ENOSPC, FailingPlatform::Mode::kForEver},
    {EACCES, FailingPlatform::Mode::kOnce}, {EACCES, FailingPlatform::Mode::kForEver},
    {EINTR, FailingPlatform::Mode::kOnce},
};

}  // namespace test_support
