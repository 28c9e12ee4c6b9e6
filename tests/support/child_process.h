#pragma once
// Child processes with a time limit and their peak memory, also as an
// ordinary user.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "scratch_folder.h"

namespace qmt_test {

// The user and group "nobody": an ordinary user without rights to our files.
constexpr uid_t NobodyId = 65534;

// How a child process ended, and its peak memory.
struct ChildResult {
  bool exited = false;
  int status = -1;      // exit status when it exited
  int signal = 0;       // the signal that ended it otherwise
  bool timedOut = false;
  long peakKiB = 0;     // ru_maxrss of the child
  std::string Describe() const {
    if (timedOut) return "timed out";
    if (!exited) return "killed by signal " + std::to_string(signal);
    return "exit status " + std::to_string(status);
  }
};

// Runs `body` in a forked child, whose exit status is body's result; kills
// it when it runs longer than `limit`. The child shares nothing with the
// test afterwards: its memory use, crashes and hangs stay its own.
inline ChildResult RunChild(const std::function<int()>& body, std::chrono::seconds limit) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 99;
    try {
      status = body();
    } catch (...) {
      status = 98;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  ChildResult r;
  if (pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t done = ::wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &wstatus, 0, &usage);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.peakKiB = usage.ru_maxrss;
  if (!r.timedOut && WIFEXITED(wstatus)) {
    r.exited = true;
    r.status = WEXITSTATUS(wstatus);
  } else if (!r.timedOut && WIFSIGNALED(wstatus)) {
    r.signal = WTERMSIG(wstatus);
  }
  return r;
}

// A folder that every user can reach, whatever TMPDIR and the checkout's
// folders allow: what runs as nobody must live in one.
inline std::unique_ptr<ScratchFolder> FolderOpenToAll(const char* tag) {
  auto folder = std::make_unique<ScratchFolder>(tag, "/tmp");
  EXPECT_EQ(::chmod(folder->Path().c_str(), 0755), 0);
  return folder;
}

// In a child: gives up root for the user nobody. False when that fails.
inline bool BecomeNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

// RunChild as the user nobody: the exit status is 100 where giving up root
// failed.
inline ChildResult RunAsNobody(const std::function<int()>& body,
                               std::chrono::seconds limit = std::chrono::seconds(120)) {
  return RunChild([&] { return BecomeNobody() ? body() : 100; }, limit);
}

}  // namespace qmt_test
