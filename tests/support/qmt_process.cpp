/*
 * Runs the built qmt as a child process with the streams, folder, environment, limits and signals
 * that a QmtStart describes, and collects its status and what it wrote to standard output and
 * standard error. The streams go through files in a scratch folder of their own: input is written
 * first, and output and error are read back once the child has ended. When WindowsQmt() is not
 * empty, RunQmt passes the run to RunWindowsQmt instead, which sends it as one request to a single
 * wine_spawn.exe that the whole test process shares.
 */
#include "qmt_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "files.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace qmt_test {

// Read once, on the first call, and kept for every later call; it is empty when QMT_WINDOWS_QMT is
// unset.
const std::string& WindowsQmt() {
  static const std::string program = [] {
    const char* path = std::getenv("QMT_WINDOWS_QMT");
    return std::string(path ? path : "");
  }();
  return program;
}

// Example: "/tmp/a/b" becomes "Z:\tmp\a\b"; a relative path gets "Z:" in front of it all the same.
std::string WindowsPath(const fs::path& path) {
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

namespace {

// wine_spawn.exe (QMT_WINDOWS_SPAWN) under Wine, started once and kept up
// for every case, which starts qmt.exe for each (see its source for why
// and for the requests it takes).
class Spawner {
public:
  // Closing the request pipe gives the helper end of input, and the wait then collects it; nothing
  // is done when it was never started.
  ~Spawner() {
    if (pid_ <= 0) return;
    close(to_);
    std::fclose(from_);
    waitpid(pid_, nullptr, 0);
  }

  // The status, or -1 with `why`.
  int Run(const std::vector<std::string>& fields, std::string& why) {
    // The helper is started on the first request, or again after a failed start.
    if (pid_ <= 0 && !Start(why)) return -1;
    std::string request;
    // Each field is sent as its length, a colon and its bytes, with no separator between fields:
    // {"ab", "c"} is sent as "2:ab1:c".
    for (const std::string& field : fields) request += std::to_string(field.size()) + ":" + field;
    if (write(to_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      why = "wine_spawn.exe is gone";
      return -1;
    }
    const std::string answer = Line();
    // One line comes back per request: the exit status in decimal, or a line that begins with
    // "error".
    if (answer.empty() || answer.starts_with("error")) {
      why = "wine_spawn.exe could not start qmt.exe: " + (answer.empty() ? "no answer" : answer);
      return -1;
    }
    return static_cast<int>(std::stoul(answer));
  }

private:
  // Standard input becomes the request pipe, standard output the answer pipe, and standard error
  // is thrown away. A start counts only once the helper has printed "ready".
  bool Start(std::string& why) {
    const char* spawn = std::getenv("QMT_WINDOWS_SPAWN");
    if (spawn == nullptr) {
      why = "QMT_WINDOWS_SPAWN is not set";
      return false;
    }
    signal(SIGPIPE, SIG_IGN);  // a helper that is gone fails the write instead
    // Wine may fail to start a process; nothing has been asked of it yet,
    // so it is started again.
    for (int tries = 0; tries < 3; ++tries) {
      int requests[2];
      int answers[2];
      // O_CLOEXEC keeps these ends out of other children; dup2 onto 0 and 1 gives a copy that
      // stays open across exec.
      if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) break;
      pid_ = fork();
      if (pid_ == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (dup2(requests[0], 0) < 0 || dup2(answers[1], 1) < 0 || dup2(null, 2) < 0) _exit(126);
        execlp("wine", "wine", spawn, static_cast<char*>(nullptr));
        _exit(127);
      }
      close(requests[0]);
      close(answers[1]);
      to_ = requests[1];
      from_ = fdopen(answers[0], "r");
      // If the line is not "ready", both pipes are closed and the child is reaped before the next
      // of the three tries.
      if (Line() == "ready") return true;
      close(to_);
      std::fclose(from_);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    why = "wine_spawn.exe did not start";
    return false;
  }

  // Reads up to a newline or end of file and drops the newline; it gives "" when the helper is
  // gone.
  std::string Line() {
    std::string line;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }

  pid_t pid_ = -1;
  int to_ = -1;
  std::FILE* from_ = nullptr;
};

QmtRun RunWindowsQmt(const std::vector<std::string>& args, const QmtStart& start, const fs::path& inPath,
                     const fs::path& outPath, const fs::path& errPath) {
  // Only these settings can be passed to the helper, so any Linux-only option fails the test here.
  EXPECT_TRUE(!start.asNobody && !start.fileSizeLimit && !start.pendingSignal && start.ontoFd < 0 &&
              start.output != Output::Null)
      << "qmt.exe under Wine is started with a folder, an environment and its standard streams only";
  const Files& env = start.env;
  const Output output = start.output;
  const fs::path dir = start.dir.empty() ? fs::current_path() : start.dir;
  // "|none": no handle at all for that stream.
  const auto stream = [&](int fd, const std::string& path) { return start.closed == fd ? "|none" : path; };
  static Spawner spawner;
  // The fields, in order: program, folder, the three streams ("|closed" being a pipe whose reader
  // is gone), the count of environment entries, those entries, the count of arguments, and the
  // arguments.
  std::vector<std::string> fields = {
      WindowsPath(WindowsQmt()),
      WindowsPath(dir),
      stream(0, WindowsPath(inPath)),
      stream(1, output == Output::ClosedPipe || output == Output::ClosedPipeWithoutSignal ? "|closed"
                : output == Output::FullDevice                                            ? "Z:\\dev\\full"
                                                                                         : WindowsPath(outPath)),
      stream(2, WindowsPath(errPath)),
      std::to_string(2 + env.size()),
      "VERSION_CONTROL",
      "SIMPLE_BACKUP_SUFFIX"};
  // The count sent before the entries is 2 + env.size(): the two bare names and then every
  // name=value from env.
  for (const auto& [name, value] : env) fields.push_back(name + "=" + value);
  fields.push_back(std::to_string(args.size()));
  fields.insert(fields.end(), args.begin(), args.end());
  QmtRun run;
  std::string why;
  run.child.status = spawner.Run(fields, why);
  run.child.exited = run.child.status >= 0;
  run.out = ReadFile(outPath);
  // When the helper fails, the reason takes the place of standard error so that it shows in the
  // test's messages.
  run.err = run.child.exited ? ReadFile(errPath) : why;
  return run;
}

}  // namespace

QmtRun RunQmt(const std::vector<std::string>& args, const QmtStart& start) {
  // Its streams' files, outside every folder that a test compares.
  const ScratchFolder streams("qmt-run");
  // The paths are absolute strings, opened in the child after fork.
  const std::string inPath = streams / "in";
  const std::string outPath = streams / "out";
  const std::string errPath = streams / "err";
  WriteFile(inPath, start.input);
  if (!WindowsQmt().empty()) return RunWindowsQmt(args, start, inPath, outPath, errPath);
  // The build folder may lie where nobody cannot enter: nobody runs a copy.
  std::unique_ptr<ScratchFolder> reachable;
  // A copy is made because nobody may not be able to reach QMT_CLI_PATH itself.
  std::string program = QMT_CLI_PATH;
  if (start.asNobody) {
    reachable = FolderOpenToAll("qmt-run-bin");
    program = *reachable / "qmt";
    std::error_code ec;
    fs::copy_file(QMT_CLI_PATH, program, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  // The state folder of its journals, where the target's folder takes none:
  // the run's own, never the user's, and one that nobody may write.
  const std::unique_ptr<ScratchFolder> state = FolderOpenToAll("qmt-run-state");
  // Handing the state folder to nobody lets a run as nobody write its journals there.
  if (start.asNobody) {
    EXPECT_EQ(::chown(state->Path().c_str(), NobodyId, NobodyId), 0);
  }
  QmtRun run;
  // Each failed setup step exits with its own status, 118 to 125, and 127 means that execv failed,
  // so a test can tell which step went wrong.
  run.child = RunChild(
      [&] {
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out = start.output == Output::Null         ? ::open("/dev/null", O_WRONLY)
                  : start.output == Output::FullDevice ? ::open("/dev/full", O_WRONLY)
                                                       : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // With the read end closed at once, every write to standard output meets a pipe that has
        // no reader.
        if (start.output == Output::ClosedPipe || start.output == Output::ClosedPipeWithoutSignal) {
          int ends[2];
          if (::pipe(ends) != 0) return 119;
          ::close(ends[0]);
          out = ends[1];
        }
        if (in < 0 || err < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
          return 120;
        }
        if (!start.dir.empty() && ::chdir(start.dir.c_str()) != 0) return 125;
        // This is done after the dup2 calls so that the standard stream ends up closed and not one
        // of the other descriptors.
        if (start.closed >= 0) ::close(start.closed);
        if (start.ontoFd >= 0) {
          const int onto = ::open(start.onto.c_str(), O_RDWR);
          if (onto < 0 || ::dup2(onto, start.ontoFd) < 0) return 124;
        }
        // Every file is opened and the folder entered before the rights are given up.
        if (start.asNobody && !BecomeNobody()) return 121;
        // Every signal at its default and none blocked, whatever the test
        // runner left; no core file of a signal that would write one.
        for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        const struct rlimit noCore {0, 0};
        if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0) return 118;
        // Ignored here, after the reset to defaults, this disposition is kept across exec, so
        // writes fail with EPIPE in place of the signal.
        if (start.output == Output::ClosedPipeWithoutSignal) ::signal(SIGPIPE, SIG_IGN);
        if (start.fileSizeLimit) {
          const struct rlimit limit {start.fileSizeLimit, start.fileSizeLimit};
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 122;
        }
        // The signal is blocked and then raised, so qmt starts with it pending; the mask and any
        // SIG_IGN are kept across exec.
        if (start.pendingSignal) {
          sigset_t one;
          sigemptyset(&one);
          sigaddset(&one, start.pendingSignal);
          if (start.pendingIgnored) ::signal(start.pendingSignal, SIG_IGN);
          if (::sigprocmask(SIG_BLOCK, &one, nullptr) != 0 || ::raise(start.pendingSignal) != 0) return 123;
        }
        ::unsetenv("VERSION_CONTROL");
        ::unsetenv("SIMPLE_BACKUP_SUFFIX");
        ::setenv("XDG_STATE_HOME", state->Path().c_str(), 1);
        // These come after the unsets and XDG_STATE_HOME, so env may set any of those names again.
        for (const auto& [name, value] : start.env) ::setenv(name.c_str(), value.c_str(), 1);
        // The arguments are copied because execv takes char pointers that are not const.
        std::vector<std::string> words = args;
        std::vector<char*> argv;
        argv.push_back(program.data());
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 127;
      },
      std::chrono::seconds(60));  // within ctest's limit, so that a hang is told as such
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

}  // namespace qmt_test
