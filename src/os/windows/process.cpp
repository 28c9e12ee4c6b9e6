// What the process has on Windows: its standard streams, in binary and, on
// a console, in UTF-8; and Ctrl+C, Ctrl+Break and the console's closing,
// held as the signals that would end the process are on Linux.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "os/windows/win32.h"

namespace os {

namespace {

// The numbers the interrupts are given: the C run-time's where it has one.
constexpr int Hangup = 1;  // the console was closed (Linux's SIGHUP)
constexpr int Break = SIGBREAK;

// The console's output code page before ours, to be given back; 0 for
// none changed.
UINT consoleCodePageBefore = 0;

void GiveConsoleBack() {
  if (consoleCodePageBefore != 0) ::SetConsoleOutputCP(std::exchange(consoleCodePageBefore, 0));
}

std::atomic<bool> held{false};
std::atomic<int> pending{0};
// Set when the held work is over, for a handler that must not return
// before (the system ends the process when it does).
HANDLE workOver = nullptr;

int InterruptOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return Break;
    case CTRL_CLOSE_EVENT: return Hangup;
    default: return SIGTERM;  // the user logs off, the system shuts down
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (!held) {
    GiveConsoleBack();
    return FALSE;  // the next handler, at last the system's: the process ends
  }
  int none = 0;
  pending.compare_exchange_strong(none, InterruptOf(event));
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    // The console goes away, or the session: the process ends as soon as
    // this returns, so it waits for the work to reach its end.
    ::WaitForSingleObject(workOver, INFINITE);
  }
  return TRUE;
}

bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
}

}  // namespace

int64_t FileSizeLimit() { return INT64_MAX; }

bool SetUpStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) >= 0) continue;
    // A stream given no handle (closed, or left out by the program that
    // started this one) is NUL the other way round, so that its use fails
    // as with a closed one. The C library may count the number as taken
    // even without a handle: put there, not at the lowest free number.
    const int nul = ::_open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
    if (nul < 0) return false;
    if (nul != fd && (::_dup2(nul, fd) != 0 || ::_close(nul) != 0)) return false;
  }
  // Bytes as they are: no CR before each LF, no end at a Ctrl+Z.
  for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
  // Standard output in blocks of 4096 bytes, as glibc's for a pipe or a
  // file (msvcrt writes at once), so that a write that fails is met where
  // it is met on Linux: mostly at the last flush, which keeps its reason.
  if (!IsConsole(STD_OUTPUT_HANDLE)) std::setvbuf(stdout, nullptr, _IOFBF, 4096);
  // The text is UTF-8; a console shows it as such while qmt runs.
  if (IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) {
    const UINT before = ::GetConsoleOutputCP();
    if (before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
      consoleCodePageBefore = before;
      std::atexit(GiveConsoleBack);
    }
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return true;
}

int StreamError(int number) {
  // A write to a pipe whose reader is gone leaves errno 0 (msvcrt counts
  // it as nothing written) or EINVAL (it has no errno for ERROR_NO_DATA);
  // the system's error is still at hand, in _doserrno or as the thread's
  // last error.
  if (number != 0 && number != EINVAL) return number;
  for (const DWORD code : {static_cast<DWORD>(_doserrno), ::GetLastError()}) {
    if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED) return EPIPE;
  }
  return number;
}

void IgnoreWriteSignals() {
  // Nothing to do: a write to a pipe whose reader is gone fails with
  // EPIPE, and no file size limit exists.
}

HeldInterrupts::HeldInterrupts() {
  if (workOver == nullptr) workOver = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::ResetEvent(workOver);
  pending = 0;
  held = true;
}

HeldInterrupts::~HeldInterrupts() {
  held = false;
  ::SetEvent(workOver);
  // As on Linux, where the signal comes through once it is let through.
  if (const int interrupt = pending.load()) Deliver(interrupt);
}

int HeldInterrupts::Pending() const { return pending.load(); }

void HeldInterrupts::Deliver(int) {
  GiveConsoleBack();
  // As the system ends a program at Ctrl+C.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::string InterruptName(int interrupt) {
  switch (interrupt) {
    case SIGINT: return "SIGINT";
    case Break: return "SIGBREAK";
    case Hangup: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    default: return "signal " + std::to_string(interrupt);
  }
}

}  // namespace os
