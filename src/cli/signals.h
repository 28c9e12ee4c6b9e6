#pragma once
// Signals around `qmt apply`, so that none cuts it in half.
#include <csignal>
#include <string>

// Ignores SIGPIPE and SIGXFSZ: a closed output or a file size limit then
// fails the one write that meets it, which is reported, instead of killing
// the process in the middle of its work.
void IgnoreWriteSignals();

// While alive, holds SIGINT, SIGTERM and SIGHUP back: one that comes
// waits until the work reaches a point where it can stop cleanly, and asks
// for it through Pending().
class HeldSignals {
public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // The signal that came meanwhile, or 0.
  int Pending() const;
  // Ends the process by `signal`, as it would have ended had the signal not
  // been held.
  [[noreturn]] void Deliver(int signal);

private:
  sigset_t held_;
  sigset_t before_;
};

// "SIGINT": a signal's name.
std::string SignalName(int signal);
