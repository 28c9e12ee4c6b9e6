/*
 * Runs the qmt command-line program for table-driven cases and checks what it printed, its exit
 * status and what it left in the case's folder. RunCase writes the case's files, takes a snapshot
 * and runs the program through RunQmt. It then compares the output, the status and a second
 * snapshot with what the case expects. RunQmt forks and execs the native build directly, or, when
 * QMT_WINDOWS_QMT names qmt.exe, passes the run to one long-lived Wine helper owned by a
 * function-local Spawner. Paths and the %DIR% placeholder are turned into Wine's Z: form so that
 * the expected texts match on both.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace qmt_cli_test {

// ASSERT_TRUE here only returns from this helper; the calling test goes on, but the failure is
// recorded.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  ASSERT_TRUE(f.good()) << path;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

Files Snapshot(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Only regular files directly in `dir` are kept, keyed by bare name, so subfolders and links
    // take no part in the before/after comparison.
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

const std::string& WindowsQmt() {
  // Read once per process and cached; an unset variable gives "", which every caller takes to mean
  // the native build is run.
  static const std::string program = [] {
    const char* path = std::getenv("QMT_WINDOWS_QMT");
    return std::string(path ? path : "");
  }();
  return program;
}

namespace {

// What Windows under Wine calls a path of the build machine: drive Z: is
// its root.
std::string WindowsPath(const fs::path& path) {
  // For example "/tmp/case/a.txt" becomes "Z:\tmp\case\a.txt".
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

// wine_spawn.exe (QMT_WINDOWS_SPAWN) under Wine, started once and kept up
// for every case, which starts qmt.exe for each (see its source for why
// and for the requests it takes).
class Spawner {
public:
  // Closing the request pipe gives the helper end-of-input, and waiting reaps it; a helper that
  // never started (pid_ -1) has nothing to close.
  ~Spawner() {
    if (pid_ <= 0) return;
    close(to_);
    std::fclose(from_);
    waitpid(pid_, nullptr, 0);
  }

  // The status, or -1 with `why`.
  int Run(const std::vector<std::string>& fields, std::string& why) {
    // The helper is started lazily on the first run; after a failed start pid_ stays -1, so the
    // next run tries again.
    if (pid_ <= 0 && !Start(why)) return -1;
    std::string request;
    // Each field is sent as its length, a colon and its bytes, with no separator: {"ab", ""}
    // becomes "2:ab0:".
    for (const std::string& field : fields) request += std::to_string(field.size()) + ":" + field;
    if (write(to_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      why = "wine_spawn.exe is gone";
      return -1;
    }
    // One line comes back per request: the decimal exit status, or a text beginning with "error".
    const std::string answer = Line();
    if (answer.empty() || answer.starts_with("error")) {
      why = "wine_spawn.exe could not start qmt.exe: " + (answer.empty() ? "no answer" : answer);
      return -1;
    }
    return static_cast<int>(std::stoul(answer));
  }

private:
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
      // O_CLOEXEC keeps the pipe ends out of the exec'd helper except the two that dup2 puts on 0
      // and 1, since dup2's copies do not carry the flag.
      if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) break;
      pid_ = fork();
      if (pid_ == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // The helper reads requests on stdin and answers on stdout; Wine's own chatter on stderr
        // is discarded.
        if (dup2(requests[0], 0) < 0 || dup2(answers[1], 1) < 0 || dup2(null, 2) < 0) _exit(126);
        execlp("wine", "wine", spawn, static_cast<char*>(nullptr));
        _exit(127);
      }
      close(requests[0]);
      close(answers[1]);
      to_ = requests[1];
      from_ = fdopen(answers[0], "r");
      // The helper announces itself with a "ready" line; anything else (including end-of-file)
      // closes both pipes, reaps the child and tries again, three times at most.
      if (Line() == "ready") return true;
      close(to_);
      std::fclose(from_);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    why = "wine_spawn.exe did not start";
    return false;
  }

  std::string Line() {
    std::string line;
    // Stops at a newline or end-of-file; a helper that died mid-answer yields the partial text,
    // and one that said nothing yields "".
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }

  pid_t pid_ = -1;
  int to_ = -1;
  std::FILE* from_ = nullptr;
};

RunResult RunWindowsQmt(const fs::path& dir, const std::vector<std::string>& args, const Files& env,
                        const fs::path& inPath, const fs::path& outPath, const fs::path& errPath, Output output) {
  // One helper serves every case of the process; its destructor runs at exit.
  static Spawner spawner;
  // Fields in order: program, working folder, stdin, stdout (a path, "|closed" or the full
  // device), stderr, a count of environment entries, then the arguments' count and the arguments.
  // The count covers the two bare variable names plus one NAME=value per env entry, so one entry
  // gives "3".
  std::vector<std::string> fields = {WindowsPath(WindowsQmt()), WindowsPath(dir), WindowsPath(inPath),
                                     output == Output::ClosedPipe   ? "|closed"
                                     : output == Output::FullDevice ? "Z:\\dev\\full"
                                                                    : WindowsPath(outPath),
                                     WindowsPath(errPath), std::to_string(2 + env.size()), "VERSION_CONTROL",
                                     "SIMPLE_BACKUP_SUFFIX"};
  for (const auto& [name, value] : env) fields.push_back(name + "=" + value);
  fields.push_back(std::to_string(args.size()));
  fields.insert(fields.end(), args.begin(), args.end());
  RunResult run;
  std::string why;
  run.status = spawner.Run(fields, why);
  // Read even when the run failed; a file that was never written reads as "".
  run.out = ReadFile(outPath);
  // When the helper could not run the program, the reason stands in for stderr so that the test's
  // failure message shows it.
  run.err = run.status < 0 ? why : ReadFile(errPath);
  return run;
}

}  // namespace

RunResult RunQmt(const fs::path& dir, const std::vector<std::string>& args, const Files& env, const std::string& input,
                 Output output) {
  // The three files sit beside the case folder, not in it ("/t/case" gives "/t/case.out"), so the
  // folder snapshots never see them.
  const fs::path outPath = dir.parent_path() / (dir.filename().string() + ".out");
  const fs::path errPath = dir.parent_path() / (dir.filename().string() + ".err");
  const fs::path inPath = dir.parent_path() / (dir.filename().string() + ".in");
  WriteFile(inPath, input);
  if (!WindowsQmt().empty()) {
    const RunResult run = RunWindowsQmt(dir, args, env, inPath, outPath, errPath, output);
    fs::remove(outPath);
    fs::remove(errPath);
    fs::remove(inPath);
    return run;
  }
  std::vector<char*> argv;
  std::string program = QMT_CLI_PATH;
  argv.push_back(program.data());
  // execv wants mutable char pointers, so the const arguments are copied and the copies must
  // outlive the exec.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // The output file is opened, and so created and truncated, even for ClosedPipe, so that
    // reading it afterwards gives "".
    int out = output == Output::FullDevice ? open("/dev/full", O_WRONLY)
                                           : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A pipe whose reader is already closed: with SIGPIPE ignored, and that setting kept across
    // execv, the program's writes fail with EPIPE. If pipe() fails, output goes to the file.
    if (int ends[2]; output == Output::ClosedPipe && pipe(ends) == 0) {
      close(ends[0]);
      out = ends[1];
      signal(SIGPIPE, SIG_IGN);
    }
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open(inPath.c_str(), O_RDONLY);
    // 126 marks a failure while setting up the child and 127 a failed exec, so neither is confused
    // with the program's own statuses.
    if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        dup2(in, 0) < 0) {
      _exit(126);
    }
    // Backup settings inherited from the test runner are removed first, so only the case's own env
    // can set them.
    unsetenv("VERSION_CONTROL");
    unsetenv("SIMPLE_BACKUP_SUFFIX");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  RunResult run;
  int wstatus = 0;
  // A child killed by a signal, or a failed fork, leaves run.status at RunResult's default.
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  fs::remove(inPath);
  return run;
}

namespace {

// `text` with %DIR% standing for the case's folder as Windows names it
// under Wine (drive Z: is the root of the build machine's files).
std::string Substituted(std::string text, const fs::path& dir) {
  std::string windows = "Z:" + dir.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  // Advancing past the inserted text means a replacement is never rescanned: with dir "/t/c",
  // "%DIR%/x" becomes "Z:\t\c/x". This applies on native runs too.
  for (size_t at = 0; (at = text.find("%DIR%", at)) != std::string::npos; at += windows.size()) {
    text.replace(at, 5, windows);
  }
  return text;
}

}  // namespace

void RunCase(const CliCase& c, const fs::path& dir) {
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  if (c.setup) c.setup(dir);
  Files expected = Snapshot(dir);
  // Files listed in `after` are the ones the run may change or create; every other file must come
  // out byte for byte as it was after setup.
  for (const auto& [name, bytes] : c.after) expected[name] = bytes;
  std::vector<std::string> args;
  // Substituted after setup, so that setup sees the folder but the program sees the Windows form.
  for (const std::string& arg : c.args) args.push_back(Substituted(arg, dir));

  const RunResult run = RunQmt(dir, args, c.env, c.input);

  EXPECT_EQ(run.status, c.status);
  const std::string out = Substituted(c.out, dir);
  const std::string err = Substituted(c.err, dir);
  if (c.outIsPart) {
    EXPECT_NE(run.out.find(out), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(run.out, out);
  }
  if (c.errIsPart) {
    EXPECT_NE(run.err.find(err), std::string::npos) << run.err;
    // A usage error says where to find help on a line of its own.
    const bool usage = c.status == 2;
    // A usage failure (status 2) must be exactly two lines ending with TryHelp; any other
    // partial-match error must be one line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), usage ? 2 : 1) << run.err;
    if (usage) {
      EXPECT_TRUE(run.err.ends_with(TryHelp)) << run.err;
    }
  } else {
    EXPECT_EQ(run.err, err);
  }
  // Also catches stray files the program left in the folder, since the snapshot includes new
  // names.
  EXPECT_EQ(Snapshot(dir), expected);
}

TEST_P(CliProcessTest, Runs) {
  const CliCase& c = GetParam();
  // Cases marked notOnWindows still run natively and are only skipped against qmt.exe.
  if (!WindowsQmt().empty() && !c.notOnWindows.empty()) GTEST_SKIP() << "not on Windows: " << c.notOnWindows;
  RunCase(c, dir_);
}

TEST_P(CliWindowsTest, Runs) {
  if (WindowsQmt().empty()) GTEST_SKIP() << "Windows' own path forms and devices: for qmt.exe only";
  RunCase(GetParam(), dir_);
}

std::string CaseName(const testing::TestParamInfo<CliCase>& info) { return info.param.name; }
}  // namespace qmt_cli_test
