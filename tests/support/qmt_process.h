#pragma once
// The built qmt run as a process: its arguments, working folder,
// environment and standard streams as a test sets them up, its status,
// signal, peak memory and what it printed. With QMT_WINDOWS_QMT set, qmt.exe
// runs under Wine in its place.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"

namespace qmt_test {

// File names and their bytes; variable names and their values.
using Files = std::map<std::string, std::string>;

// Where standard output goes: a file (kept as QmtRun::out), /dev/null, a
// pipe whose reader is gone (SIGPIPE as the shell leaves it), the same with
// SIGPIPE ignored (writes fail with EPIPE, as on Windows, which has no
// SIGPIPE), or a full device (/dev/full, whose writes fail with ENOSPC).
enum class Output { File, Null, ClosedPipe, ClosedPipeWithoutSignal, FullDevice };

// How qmt is started. Standard error always goes to a file (QmtRun::err);
// VERSION_CONTROL and SIMPLE_BACKUP_SUFFIX are unset unless `env` sets them.
struct QmtStart {
  std::filesystem::path dir{};  // the working folder; the test's own when empty
  Files env{};                  // set for qmt
  std::string input{};          // standard input
  Output output = Output::File;
  int closed = -1;              // a standard stream closed when qmt starts (for qmt.exe: given no handle)
  // The rest is for qmt on Linux only.
  bool asNobody = false;        // as the user nobody, from a copy of qmt that nobody may run
  uint64_t fileSizeLimit = 0;   // RLIMIT_FSIZE when not 0, SIGXFSZ left as the shell leaves it
  int pendingSignal = 0;        // held back and pending already when qmt starts
  bool pendingIgnored = false;  // that signal ignored as well, as nohup leaves SIGHUP
  int ontoFd = -1;              // a standard descriptor opened on `onto` for reading and writing (1<>FILE)
  std::string onto{};
};

struct QmtRun {
  ChildResult child;  // child.status: the exit status, -1 where qmt did not exit
  std::string out;
  std::string err;
};

QmtRun RunQmt(const std::vector<std::string>& args, const QmtStart& start = {});

// The qmt.exe that the process tests run through Wine instead of qmt, from
// the environment's QMT_WINDOWS_QMT; empty for qmt.
const std::string& WindowsQmt();

// What Windows under Wine calls a path of the build machine: drive Z: is
// its root.
std::string WindowsPath(const std::filesystem::path& path);

}  // namespace qmt_test
