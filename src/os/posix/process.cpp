// What the process has on POSIX systems: its standard streams, its file
// size limit and its signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "os/os.h"

namespace os {

namespace {

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The mask before the interrupts were held.
sigset_t maskBefore;

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : Interrupts) sigaddset(&set, s);
  return set;
}

}  // namespace

int64_t FileSizeLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)) {
    return INT64_MAX;
  }
  return static_cast<int64_t>(limit.rlim_cur);
}

bool SetUpStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open.
    if (::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd) return false;
  }
  return true;
}

int StreamError(int number) { return number; }

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

HeldInterrupts::HeldInterrupts() {
  const sigset_t held = InterruptSet();
  sigprocmask(SIG_BLOCK, &held, &maskBefore);
}

HeldInterrupts::~HeldInterrupts() { sigprocmask(SIG_SETMASK, &maskBefore, nullptr); }

int HeldInterrupts::Pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int s : Interrupts) {
    if (sigismember(&pending, s) == 1) return s;
  }
  return 0;
}

void HeldInterrupts::Deliver(int interrupt) {
  std::signal(interrupt, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, interrupt);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  // Only when the signal was lost on the way.
  ::raise(interrupt);
  ::_exit(128 + interrupt);
}

std::string InterruptName(int interrupt) {
  const char* abbrev = sigabbrev_np(interrupt);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(interrupt);
}

}  // namespace os
