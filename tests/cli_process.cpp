/*
 * Runs the qmt command-line program as a child process for table-driven cases and checks its exit
 * status, its output, its error text and the files it leaves behind. RunCase writes the case's
 * files, runs its setup, snapshots the folder to build the expected file set and puts the folder's
 * path in place of %DIR%. It then calls RunQmt, which forks, points stdin, stdout and stderr at
 * files beside the folder, sets the case's environment and starts qmt, or qmt.exe under Wine when
 * QMT_WINDOWS_QMT names one. Once the child ends, the output files are read and removed and the
 * folder is snapshotted again for the comparison.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace qmt_cli_test {

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  // An ASSERT in a void helper returns only from this function, so the calling test goes on after
  // a failed write.
  ASSERT_TRUE(f.good()) << path;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Only regular files directly inside `dir` are kept, so changes in subfolders are never compared.
Files Snapshot(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

const std::string& WindowsQmt() {
  // The variable is read once per process; an empty result means the native build is under test.
  static const std::string program = [] {
    const char* path = std::getenv("QMT_WINDOWS_QMT");
    return std::string(path ? path : "");
  }();
  return program;
}

std::string QmtCommand() { return WindowsQmt().empty() ? QMT_CLI_PATH : "wine '" + WindowsQmt() + "'"; }

RunResult RunQmt(const fs::path& dir, const std::vector<std::string>& args, const Files& env, const std::string& input) {
  // The three files sit beside the case folder, not in it, so they never appear in its Snapshot;
  // for example, the folder /t/c1 gets /t/c1.out, /t/c1.err and /t/c1.in.
  const fs::path outPath = dir.parent_path() / (dir.filename().string() + ".out");
  const fs::path errPath = dir.parent_path() / (dir.filename().string() + ".err");
  const fs::path inPath = dir.parent_path() / (dir.filename().string() + ".in");
  WriteFile(inPath, input);
  std::vector<char*> argv;
  std::string wine = "wine";
  std::string program = WindowsQmt().empty() ? QMT_CLI_PATH : WindowsQmt();
  if (!WindowsQmt().empty()) argv.push_back(wine.data());
  argv.push_back(program.data());
  // argv holds pointers into `wine`, `program` and these copies, so all of them must stay alive
  // until execvp.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open(inPath.c_str(), O_RDONLY);
    // When the redirection or chdir fails the child exits with 126, and when exec fails it exits
    // with 127, so the parent sees a status rather than a second copy of the test running on.
    if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        dup2(in, 0) < 0) {
      _exit(126);
    }
    // The GNU backup-naming variables are cleared before the case's own environment is applied, so
    // the caller's shell cannot change backups, yet a case can still set them.
    unsetenv("VERSION_CONTROL");
    unsetenv("SIMPLE_BACKUP_SUFFIX");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  RunResult run;
  int wstatus = 0;
  // When fork fails or the child dies by a signal, run.status keeps the value RunResult starts
  // with.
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
  // The search resumes after the inserted text, so a path that itself contains %DIR% is not
  // expanded again; for example, /tmp/a becomes Z:\tmp\a.
  for (size_t at = 0; (at = text.find("%DIR%", at)) != std::string::npos; at += windows.size()) {
    text.replace(at, 5, windows);
  }
  return text;
}

}  // namespace

void RunCase(const CliCase& c, const fs::path& dir) {
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  if (c.setup) c.setup(dir);
  // The expected set is the folder before the run, with `after` overriding it: any file not named
  // there must come through unchanged, and any new file must be listed there.
  Files expected = Snapshot(dir);
  for (const auto& [name, bytes] : c.after) expected[name] = bytes;
  std::vector<std::string> args;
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
    // A partial error match also fixes the line count: one line, or two for status 2, whose last
    // line is TryHelp.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), usage ? 2 : 1) << run.err;
    if (usage) {
      EXPECT_TRUE(run.err.ends_with(TryHelp)) << run.err;
    }
  } else {
    EXPECT_EQ(run.err, err);
  }
  EXPECT_EQ(Snapshot(dir), expected);
}

TEST_P(CliProcessTest, Runs) {
  const CliCase& c = GetParam();
  if (!WindowsQmt().empty() && !c.notOnWindows.empty()) GTEST_SKIP() << "not on Windows: " << c.notOnWindows;
  RunCase(c, dir_);
}

TEST_P(CliWindowsTest, Runs) {
  if (WindowsQmt().empty()) GTEST_SKIP() << "Windows' own path forms and devices: for qmt.exe only";
  RunCase(GetParam(), dir_);
}

std::string CaseName(const testing::TestParamInfo<CliCase>& info) { return info.param.name; }
}  // namespace qmt_cli_test
