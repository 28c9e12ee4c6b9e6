// qmt apply killed (SIGKILL) at exact points of its work, then qmt recover
// in a fresh process. The point is reached without a clock: a shim loaded
// with LD_PRELOAD (stop_shim.c, built for the tests only) stops qmt before
// its N-th call of a kind, the test waits for that stop (waitpid with
// WUNTRACED), does what it must while qmt stands still, and kills it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "qmt_process.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace qmt_test;

const std::string Original = "0123456789abcdef";
const std::string Project = "#tab\nP0\na\n1\nb\n3\nc\n5\n#tab\nP1\nd\n7\ne\n9\nf\n11\n#end\n";
const std::string AllNew = "0A2B4C6D8EaFcdef";

// qmt started with the shim, stopped at `stopAt`; killed when dropped.
class StoppedQmt {
public:
  StoppedQmt(const std::vector<std::string>& args, const std::string& stopAt, const std::string& state) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("LD_PRELOAD", QMT_STOP_SHIM, 1);
      // In a sanitizer build the shim comes before AddressSanitizer's
      // runtime in the list of libraries, which the runtime would refuse;
      // the shim only passes calls on, so the order does not matter.
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
      ::setenv("QMT_STOP_AT", stopAt.c_str(), 1);
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      ::unsetenv("VERSION_CONTROL");
      ::unsetenv("SIMPLE_BACKUP_SUFFIX");
      std::vector<std::string> words = args;
      std::vector<char*> argv{const_cast<char*>(QMT_CLI)};
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(QMT_CLI, argv.data());
      ::_exit(127);
    }
    int status = 0;
    stopped_ = ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    if (!stopped_) pid_ = -1;  // ended without reaching the point
  }
  ~StoppedQmt() { Kill(); }

  bool Stopped() const { return stopped_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

struct KillPoint {
  const char* name;
  const char* stopAt;
  bool backup;
  std::string before;  // the target when qmt stands still there
};

void PrintTo(const KillPoint& p, std::ostream* os) { *os << p.name; }

const KillPoint Points[] = {
    // The journal is the first file written and flushed (file, folder).
    {"BeforeTheJournalIsFlushed", "fsync:1", false, Original},
    {"BeforeTheFirstByte", "pwrite:2", false, Original},
    {"AfterTwoOfSixBytes", "pwrite:4", false, "0A2B456789abcdef"},
    {"BeforeTheTargetIsFlushed", "fsync:3", false, AllNew},
    {"BeforeTheJournalIsRemoved", "unlink:1", false, AllNew},
    // The backup's copy into its temporary, and its rename into place.
    {"DuringTheBackupCopy", "pwrite:2", true, Original},
    // The journal is linked first, the backup (made without a name) second.
    {"BeforeTheBackupIsInPlace", "linkat:2", true, Original},
    {"AfterTheBackupAndOneByte", "pwrite:4", true, "0A23456789abcdef"},
};

class KilledApply : public testing::TestWithParam<KillPoint> {};

TEST_P(KilledApply, RecoverInAFreshProcessPutsTheOldBytesBack) {
  const KillPoint& p = GetParam();
  ScratchFolder folder("qmt-kill");
  const std::string target = folder.Write("save.sav", Original);
  folder.Write("p.qmt", Project);
  std::vector<std::string> args = {"apply", folder / "p.qmt", target, "--all", "-s", "0:0=0x41", "-s", "0:1=0x42",
                                   "-s", "0:2=0x43", "-s", "1:0=0x44", "-s", "1:1=0x45", "-s", "1:2=0x46"};
  if (p.backup) args.push_back("--backup=simple");
  {
    StoppedQmt qmt(args, p.stopAt, folder / "state");
    ASSERT_TRUE(qmt.Stopped()) << "qmt never reached " << p.stopAt;
    EXPECT_EQ(ReadFile(target), p.before);
    qmt.Kill();
  }
  const QmtRun read = RunQmt({"read", folder / "p.qmt", target});
  const bool journal = fs::exists(target + ".qmt-journal");
  if (journal) {
    EXPECT_NE(read.err.find("'qmt recover' puts the old ones back"), std::string::npos) << read.err;
  }
  const QmtRun recover = RunQmt({"recover", target});
  EXPECT_EQ(recover.child.status, 0) << recover.err;
  EXPECT_NE(recover.err.find(journal ? "that was cut off; its journal is removed" : "nothing to recover"),
            std::string::npos)
      << recover.err;
  EXPECT_EQ(ReadFile(target), Original);
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    if (name == "save.sav.bak") {
      EXPECT_EQ(ReadFile(entry.path()), Original) << "a backup that is not whole";
    } else {
      EXPECT_TRUE(name == "save.sav" || name == "p.qmt" || name == "state") << name << " was left behind";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledApply, testing::ValuesIn(Points),
                         [](const auto& info) { return std::string(info.param.name); });

// While a stopped apply holds its journal, recover and another apply stop
// at once and touch nothing; once it is killed, recover puts all back.
TEST(KilledApply, ALiveApplysJournalIsLeftAloneUntilItEnds) {
  ScratchFolder folder("qmt-kill");
  const std::string target = folder.Write("save.sav", Original);
  folder.Write("p.qmt", Project);
  StoppedQmt qmt({"apply", folder / "p.qmt", target, "-s", "0:0=0x41", "-s", "0:1=0x42"}, "pwrite:3",
                 folder / "state");
  ASSERT_TRUE(qmt.Stopped());
  const std::string half = ReadFile(target);
  const std::string journal = ReadFile(target + ".qmt-journal");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"recover", target}, {"apply", folder / "p.qmt", target, "-s", "1:0=1"}}) {
    const QmtRun run = RunQmt(args);
    EXPECT_EQ(run.child.status, 1) << run.err;
    EXPECT_NE(run.err.find("another qmt is at work on it (its journal is held); nothing was done"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(target), half);
    EXPECT_EQ(ReadFile(target + ".qmt-journal"), journal);
  }
  qmt.Kill();
  const QmtRun recover = RunQmt({"recover", target});
  EXPECT_EQ(recover.child.status, 0) << recover.err;
  EXPECT_EQ(ReadFile(target), Original);
  EXPECT_FALSE(fs::exists(target + ".qmt-journal"));
}

}  // namespace
