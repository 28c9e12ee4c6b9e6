/*
 * Keeps write failures from killing the process, and holds interrupting signals back during a
 * HeldSignals object's life. Its constructor blocks them and saves the old mask, Pending() polls
 * for one, Deliver() ends the process by it, and the destructor restores the mask.
 */
#include "cli/signals.h"

#include <unistd.h>

#include <cstring>

namespace {

constexpr int HeldSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

HeldSignals::HeldSignals() {
  sigemptyset(&held_);
  for (int s : HeldSignalNumbers) sigaddset(&held_, s);
  sigprocmask(SIG_BLOCK, &held_, &before_);
}

HeldSignals::~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

int HeldSignals::Pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int s : HeldSignalNumbers) {
    if (sigismember(&pending, s) == 1) return s;
  }
  return 0;
}

void HeldSignals::Deliver(int signal) {
  // The default action is set before unblocking, so the pending signal, delivered on unblock, ends
  // the process instead of reaching a handler.
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  // Only when the signal was lost on the way.
  ::raise(signal);
  ::_exit(128 + signal);
}

std::string SignalName(int signal) {
  const char* abbrev = sigabbrev_np(signal);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
}
