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

// Whether the default action of `s` ends the process and a process may
// catch it (signal(7)'s "Term" and "Core" signals but SIGKILL): not the
// ones that stop or continue it, nor the ones it ignores by default.
bool EndsTheProcess(int s) {
  switch (s) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
      return false;
    default:
      return true;
  }
}

// The interrupts held now, and the mask before they were.
sigset_t held;
sigset_t maskBefore;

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
  // Every signal that would end the process now: one that is ignored
  // (nohup's SIGHUP, SIGINT in a background job of a script) stays
  // ignored, and one that has a handler is that handler's business. The
  // numbers that the C library keeps for itself are refused by sigaddset.
  // A fault of the program's own (SIGSEGV, SIGBUS) still ends it at once:
  // the system delivers such a signal through the mask.
  sigemptyset(&held);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction now {};
    if (!EndsTheProcess(s) || ::sigaction(s, nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL) sigaddset(&held, s);
  }
  sigprocmask(SIG_BLOCK, &held, &maskBefore);
}

HeldInterrupts::~HeldInterrupts() { sigprocmask(SIG_SETMASK, &maskBefore, nullptr); }

int HeldInterrupts::Pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&held, s) == 1 && sigismember(&pending, s) == 1) return s;
  }
  return 0;
}

void HeldInterrupts::Deliver(int interrupt) {
  // A held signal's action is the default one: it ends the process once it
  // is let through. One that was not held (an ignored one) is left as it
  // is.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, interrupt);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  // Only when the signal was lost on the way.
  ::raise(interrupt);
  ::_exit(128 + interrupt);
}

std::string InterruptName(int interrupt) {
  if (const char* abbrev = sigabbrev_np(interrupt)) return std::string("SIG") + abbrev;
  // The real-time signals, as kill -l names them.
  if (interrupt == SIGRTMIN) return "SIGRTMIN";
  if (interrupt > SIGRTMIN && interrupt <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(interrupt - SIGRTMIN);
  return "signal " + std::to_string(interrupt);
}

}  // namespace os
