/*
 * Runs one CliCase as a process and checks all it leaves behind. It writes the case's files, lets
 * setup add to them, snapshots the folder and overlays `after` to form the expected end state. It
 * then runs qmt and compares the status, standard output and error (with %DIR% replaced) and the
 * folder. A file created, changed or removed outside `after` fails the case. Both fixtures call
 * RunCase and differ only in when they skip.
 */
#include "cli_cases.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace qmt_cli_test {

// Entries that are not regular files, such as folders, are left out of both sides of the
// comparison.
Files Snapshot(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

namespace {

// `text` with %DIR% standing for the case's folder as Windows names it
// under Wine (drive Z: is the root of the build machine's files).
std::string Substituted(std::string text, const fs::path& dir) {
  const std::string windows = WindowsPath(dir);
  // `at` moves past the inserted path, so the search never looks for %DIR% inside the replacement.
  for (size_t at = 0; (at = text.find("%DIR%", at)) != std::string::npos; at += windows.size()) {
    text.replace(at, 5, windows);
  }
  return text;
}

}  // namespace

void RunCase(const CliCase& c, const fs::path& dir) {
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  if (c.setup) c.setup(dir);
  // Taken after setup, so files that setup makes count as given, not as created by qmt.
  Files expected = Snapshot(dir);
  for (const auto& [name, bytes] : c.after) expected[name] = bytes;
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(Substituted(arg, dir));

  const QmtRun run = RunQmt(args, {.dir = dir, .env = c.env, .input = c.input});

  EXPECT_EQ(run.child.status, c.status);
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
    // A usage error (status 2) adds the TryHelp line, so it is allowed two lines instead of one.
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
