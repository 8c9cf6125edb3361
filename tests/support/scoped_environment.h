// An environment variable set while a test needs it (a short wait limit), put back as it was
// when the scope ends, on both systems.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name))
      before_ = before;
    set(value);
  }
  ~ScopedEnvironment() { set(before_ ? before_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // nullptr: unset.
  void set(const char* value) {
#ifdef _WIN32
    (void)::_putenv_s(name_.c_str(), value ? value : "");
#else
    if (value)
      (void)::setenv(name_.c_str(), value, 1);
    else
      (void)::unsetenv(name_.c_str());
#endif
  }

  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace test_support
