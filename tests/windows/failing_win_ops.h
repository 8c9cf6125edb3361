// The Windows form of tests/support/failing_file_ops.h: the n-th call of the file layer's
// Windows seam (counted from 1) fails, that once or that one and every one after it, with a
// Windows error code of the test's choosing.
#pragma once

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rom_files/win_ops.h"

namespace test_support {

class FailingWinOps : public rom::win::WinOps {
 public:
  enum class Mode { kOnce, kForEver };

  // fail_at INT_MAX: nothing fails, and calls() counts a whole run.
  explicit FailingWinOps(int fail_at = INT_MAX, Mode mode = Mode::kOnce,
                         DWORD error = ERROR_WRITE_FAULT)
      : fail_at_(fail_at), mode_(mode), error_(error) {}

  int calls() const { return calls_; }
  const std::vector<std::string>& log() const { return log_; }
  bool failed() const { return failures_ > 0; }
  // Runs before the n-th call is made, whether or not it fails: where a test delivers a
  // console control event at a step of the writer's.
  void before_each_call(std::function<void(int n, const std::string& call)> hook) {
    hook_ = std::move(hook);
  }
  // The control events that were to end the process, in order.
  const std::vector<DWORD>& ended_by() const { return ended_by_; }

  HANDLE create_file(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) override {
    return fail("create_file") ? INVALID_HANDLE_VALUE
                               : WinOps::create_file(name, access, share, disposition, flags);
  }
  bool write(HANDLE file, const void* data, DWORD size, DWORD& done) override {
    return !fail("write") && WinOps::write(file, data, size, done);
  }
  bool flush(HANDLE file) override { return !fail("flush") && WinOps::flush(file); }
  bool lock(HANDLE file, bool exclusive, bool wait) override {
    return !fail("lock") && WinOps::lock(file, exclusive, wait);
  }
  bool unlock(HANDLE file) override { return !fail("unlock") && WinOps::unlock(file); }
  // A handle is closed whether or not the call is made to fail, as a failing CloseHandle
  // still closes it.
  bool close(HANDLE file) override {
    bool failing = fail("close");
    return WinOps::close(file) && !failing;
  }
  bool replace(const std::wstring& target, const std::wstring& replacement,
               const std::wstring& backup) override {
    return !fail("replace") && WinOps::replace(target, replacement, backup);
  }
  bool move(const std::wstring& from, const std::wstring& to, DWORD flags) override {
    return !fail("move") && WinOps::move(from, to, flags);
  }
  bool remove(const std::wstring& name) override { return !fail("remove") && WinOps::remove(name); }
  void end_by_event(DWORD event) override { ended_by_.push_back(event); }

 private:
  bool fail(const char* call) {
    ++calls_;
    log_.push_back(call);
    if (hook_)
      hook_(calls_, log_.back());
    bool failing = mode_ == Mode::kOnce ? calls_ == fail_at_ : calls_ >= fail_at_;
    if (failing) {
      ++failures_;
      ::SetLastError(error_);
    }
    return failing;
  }

  int fail_at_;
  Mode mode_;
  DWORD error_;
  int calls_ = 0;
  int failures_ = 0;
  std::vector<std::string> log_;
  std::vector<DWORD> ended_by_;
  std::function<void(int, const std::string&)> hook_;
};

inline void PrintTo(FailingWinOps::Mode mode, std::ostream* os) {
  *os << (mode == FailingWinOps::Mode::kOnce ? "once" : "for ever");
}

}  // namespace test_support
