// In-process refusals: while a ScopedUnprivileged lives, this process acts as nobody (its
// effective user and group), so the system refuses it what it refuses anyone; the superuser's
// rights come back when it ends. Does nothing for a caller who is no superuser, whom the
// system refuses already.
#pragma once

#include <unistd.h>

namespace hardening {

class ScopedUnprivileged {
 public:
  ScopedUnprivileged() : dropped_(::geteuid() == 0) {
    if (dropped_)
      dropped_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  }
  ~ScopedUnprivileged() {
    if (dropped_) {
      (void)::seteuid(0);
      (void)::setegid(0);
    }
  }
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

  // Whether the system now refuses this process as it would refuse anyone.
  bool refused_like_anyone() const { return dropped_ || ::geteuid() != 0; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool dropped_;
};

}  // namespace hardening
