// Where `qmt apply` stops, run as a process: before anything is written
// under a file size limit or with a standard stream on the target, where
// the save is whole when a signal comes, and in a dry run wherever the
// apply would refuse.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apply_project.h"
#include "child_process.h"
#include "files.h"
#include "folder_picture.h"
#include "qmt_process.h"

namespace qmt_cli_test {
namespace {

using namespace qmt_test;

// A backup larger than the file size limit (SIGXFSZ as the shell leaves
// it): refused as a failed backup, nothing written, no temporary file left.
TEST(CliFileSizeLimit, BackupPastTheLimitLeavesNothingBehind) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  WriteFile(project, Project);
  WriteFile(target, std::string(64 << 10, 'A'));
  std::vector<std::string> args = {"apply", project, target, "--backup"};
  args.insert(args.end(), SetInside.begin(), SetInside.end());
  const Picture before = Take(folder.Path());

  const QmtRun run = RunQmt(args, {.fileSizeLimit = 4096});

  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 1);
  EXPECT_NE(run.err.find("File too large; the backup failed, nothing was written"), std::string::npos) << run.err;
  const Picture after = Take(folder.Path());
  EXPECT_EQ(after, before) << Differences(before, after);
}

// The name qmt gives a signal: "SIGQUIT", "SIGRTMIN+3".
std::string SignalName(int signal) {
  if (const char* abbrev = sigabbrev_np(signal)) return std::string("SIG") + abbrev;
  return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
}

// A save and a project in a scratch folder, and the apply of three flags
// with --verbose (and --backup where asked).
struct SignalCase {
  ScratchFolder folder;
  std::string project = folder / "p.qmt";
  std::string target = folder / "save.sav";
  std::vector<std::string> args = {"apply", project, target, "--verbose"};

  explicit SignalCase(bool backup) {
    WriteFile(project, Project);
    WriteFile(target, Original);
    args.insert(args.end(), SetInside.begin(), SetInside.end());
    if (backup) args.push_back("--backup");
  }
};

// A signal that comes while qmt applies is held until qmt can stop cleanly:
// during the backup it stops before anything is written and leaves no
// temporary file; during the writes it lets them end first. Every signal
// whose default ends the process is held, not only those of a terminal:
// SIGQUIT (Ctrl+\), SIGUSR1 or SIGALRM (timeout -s ALRM) used to cut the
// writes in half. The signal is pending already when qmt starts (its parent
// held it back), so it meets the first place where qmt looks, on every run
// alike.
TEST(CliSignals, SignalsStopAnApplyOnlyWhereItIsWhole) {
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT,  SIGUSR1,  SIGUSR2, SIGALRM,   SIGVTALRM,
                         SIGPROF, SIGXCPU, SIGPWR,    SIGSTKFLT, SIGIO,   SIGABRT, SIGRTMIN, SIGRTMIN + 3,
                         SIGRTMAX};
  for (int signal : signals) {
    for (bool backup : {false, true}) {
      const std::string name = SignalName(signal);
      SCOPED_TRACE(name + (backup ? " with --backup" : " without --backup"));
      SignalCase c(backup);
      const Picture before = Take(c.folder.Path());

      const QmtRun run = RunQmt(c.args, {.pendingSignal = signal});

      ASSERT_FALSE(run.child.exited) << run.child.Describe() << ": " << run.err;
      EXPECT_EQ(run.child.signal, signal);
      const Picture after = Take(c.folder.Path());
      if (backup) {
        EXPECT_EQ(after, before) << Differences(before, after);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("stopped by " + name + "; the backup failed, nothing was written"), std::string::npos)
            << run.err;
      } else {
        EXPECT_EQ(ReadFile(c.target), Patched(Original, WritesInside));
        EXPECT_EQ(run.out, "1 -> 17\n3 -> 51\n5 -> 85\n");
        EXPECT_NE(run.err.find("stopped by " + name + " once the writes were over; all 3 writes were done"),
                  std::string::npos)
            << run.err;
      }
    }
  }
}

// A signal that was ignored when qmt started stays ignored: under nohup a
// SIGHUP during the backup, and in a background job of a script (SIGINT
// ignored) a SIGINT during the writes, stop nothing and change no status.
// Both used to be let through at their default action (status 129 with
// nothing written, and 130 after the writes).
TEST(CliSignals, IgnoredSignalsStayIgnored) {
  for (int signal : {SIGHUP, SIGINT}) {
    for (bool backup : {false, true}) {
      SCOPED_TRACE(SignalName(signal) + (backup ? " with --backup" : " without --backup"));
      SignalCase c(backup);

      const QmtRun run = RunQmt(c.args, {.pendingSignal = signal, .pendingIgnored = true});

      ASSERT_TRUE(run.child.exited) << run.child.Describe() << ": " << run.err;
      EXPECT_EQ(run.child.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "1 -> 17\n3 -> 51\n5 -> 85\n");
      EXPECT_EQ(ReadFile(c.target), Patched(Original, WritesInside));
      if (backup) {
        EXPECT_EQ(ReadFile(c.target + ".bak"), Original);
      }
    }
  }
}

// A standard stream that is the target (1<>save): what qmt prints there
// would land in the save, so qmt refuses, with a message where standard
// error is elsewhere and silently where it is the target too. A stream on a
// FIFO given as the target is no save: refused as such a target is.
TEST(CliStreamOnTarget, RefusedBeforeAnythingLandsInTheSave) {
  const struct {
    int fd;
    std::vector<std::string> options;
    std::string err;  // TARGET stands for the target's path
    bool fifo = false;
  } cases[] = {
      {1, {"--dry-run"}, "qmt: TARGET: the target is standard output\n"},
      {1, {"--verbose"}, "qmt: TARGET: the target is standard output\n"},
      {2, {"--set", "9:9=1"}, ""},  // the unknown flag's message would go into the save
      {2, {}, ""},
      {1, {"--dry-run"}, "qmt: cannot open 'TARGET' for writing: Illegal seek\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fd) + " " + (c.options.empty() ? "" : c.options[0]) + (c.fifo ? " FIFO" : ""));
    ScratchFolder folder;
    const std::string project = folder / "p.qmt";
    const std::string target = folder / "save.sav";
    WriteFile(project, Project);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    } else {
      WriteFile(target, Original);
    }
    std::vector<std::string> args = {"apply", project, target, "--all"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Picture before = Take(folder.Path());

    const QmtRun run = RunQmt(args, {.ontoFd = c.fd, .onto = target});

    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    EXPECT_EQ(run.child.status, 1);
    std::string err = c.err;
    if (const size_t at = err.find("TARGET"); at != std::string::npos) err.replace(at, 6, target);
    EXPECT_EQ(run.err, err);
    const Picture after = Take(folder.Path());
    EXPECT_EQ(after, before) << Differences(before, after);
  }
}

// A dry run makes every check that the apply makes before its first write,
// with the same message and status; neither changes anything.
struct ParityCase {
  const char* name;
  std::function<std::string(ScratchFolder&)> prepare;  // returns TARGET
  std::vector<std::string> options;
  std::string err;  // what both print, TARGET standing for the target's path
  QmtStart start = {};
  bool needsRoot = false;
};

void PrintTo(const ParityCase& c, std::ostream* os) { *os << c.name; }

std::string Save(ScratchFolder& folder, const std::string& name = "save.sav", mode_t mode = 0644) {
  WriteFile(folder / name, Original);
  EXPECT_EQ(::chmod((folder / name).c_str(), mode), 0);
  return folder / name;
}

const std::string LongName(252, 's');  // with ".bak", one past NAME_MAX

// Sets (or clears) the immutable or append-only flag of `path` (chattr +i,
// +a); false where the file system or the user may not.
bool SetFlag(const std::string& path, int flag, bool on = true) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = 0;
  bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// Clears what SetFlag set in `folder` and below, so that it can be removed.
struct FlagsCleared {
  std::string folder;
  ~FlagsCleared() {
    SetFlag(folder, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
      if (!entry.is_symlink()) SetFlag(entry.path().string(), FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    }
  }
};

// The reason for a skip where chattr is refused.
const char* const NoFlags =
    "chattr +i and +a are refused here (FS_IOC_SETFLAGS: a file system without them, such as overlayfs, or a user "
    "without CAP_LINUX_IMMUTABLE)";

// An old backup that nothing may replace: the dry run says so as the
// apply does (it used to say yes). "" where flags cannot be set here.
std::string OldBackupWithFlag(ScratchFolder& f, int flag) {
  WriteFile(f / "save.sav.bak", "old");
  return SetFlag(f / "save.sav.bak", flag) ? Save(f) : "";
}

const ParityCase ParityCases[] = {
    {"BackupNameTooLong", [](ScratchFolder& f) { return Save(f, LongName); }, {"--backup=simple", "--set", "0:0=1"},
     "qmt: TARGET.bak: File name too long; the backup failed, nothing was written\n"},
    {"FolderAtTheBackupName",
     [](ScratchFolder& f) {
       EXPECT_EQ(::mkdir((f / "save.sav.bak").c_str(), 0755), 0);
       return Save(f);
     },
     {"--backup=simple", "--set", "0:0=1"}, "qmt: TARGET.bak: Is a directory; the backup failed, nothing was written\n"},
    // In a folder like /tmp, another user's backup may not be replaced.
    {"BackupOfAnotherUserInAStickyFolder",
     [](ScratchFolder& f) {
       EXPECT_EQ(::chmod(f.Path().c_str(), 01777), 0);
       WriteFile(f / "save.sav.bak", "root's backup");
       return Save(f, "save.sav", 0666);
     },
     {"--backup=simple", "--set", "0:0=1"}, "qmt: TARGET.bak: Operation not permitted; the backup failed, nothing was written\n",
     {.asNobody = true}, true},
    {"FileSizeLimitBelowAnOffset", [](ScratchFolder& f) { return Save(f); }, {"--grow", "--set", "2:0=1"},
     "qmt: TARGET: flag 2:0 \"P2/far\" at offset 1000000 (0xf4240) lies at or beyond the file size limit (4096 "
     "bytes)\n",
     {.fileSizeLimit = 4096}},
    {"BackupOverTheFileSizeLimit",
     [](ScratchFolder& f) {
       WriteFile(f / "save.sav", std::string(64 << 10, 'A'));
       return f / "save.sav";
     },
     {"--backup=simple", "--set", "0:0=1"}, "qmt: TARGET.bak: File too large; the backup failed, nothing was written\n",
     {.fileSizeLimit = 4096}},
    {"ImmutableOldBackup", [](ScratchFolder& f) { return OldBackupWithFlag(f, FS_IMMUTABLE_FL); },
     {"--backup=simple", "--set", "0:0=1"},
     "qmt: TARGET.bak: Operation not permitted; the backup failed, nothing was written\n"},
    {"AppendOnlyOldBackup", [](ScratchFolder& f) { return OldBackupWithFlag(f, FS_APPEND_FL); },
     {"--backup=simple", "--set", "0:0=1"},
     "qmt: TARGET.bak: Operation not permitted; the backup failed, nothing was written\n"},
    // An append-only folder takes new entries but lets none go: the old
    // backup cannot be replaced (the apply used to leave its temporary
    // there for good).
    {"OldBackupInAnAppendOnlyFolder",
     [](ScratchFolder& f) {
       WriteFile(f / "save.sav.bak", "old");
       const std::string target = Save(f);
       return SetFlag(f.Path(), FS_APPEND_FL) ? target : "";
     },
     {"--backup=simple", "--set", "0:0=1"},
     "qmt: TARGET.bak: Operation not permitted; the backup failed, nothing was written\n"},
};

class CliDryRunParity : public testing::TestWithParam<ParityCase> {};

TEST_P(CliDryRunParity, DryRunRefusesWhatTheApplyRefuses) {
  const ParityCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::unique_ptr<ScratchFolder> folder = FolderOpenToAll("qmt-parity");
  const FlagsCleared cleared{folder->Path()};
  const std::string project = *folder / "p.qmt";
  WriteFile(project, Project);
  const std::string target = c.prepare(*folder);
  if (target.empty()) GTEST_SKIP() << NoFlags;
  std::string expected = c.err;
  expected.replace(expected.find("TARGET"), 6, target);
  const Picture before = Take(folder->Path());
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "apply");
    std::vector<std::string> args = {"apply", project, target};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (dryRun) args.push_back("--dry-run");
    const QmtRun run = RunQmt(args, c.start);
    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    EXPECT_EQ(run.child.status, 1);
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    const Picture after = Take(folder->Path());
    EXPECT_EQ(after, before) << Differences(before, after);
  }
}

INSTANTIATE_TEST_SUITE_P(Apply, CliDryRunParity, testing::ValuesIn(ParityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Folders where a backup can be made, though a temporary with a name of its
// own could not be made or removed there: the dry run and the apply both
// say yes, and the apply leaves the backup and nothing else. The backup
// has no name until it is complete, and every name is taken in the folder
// opened once, as short as it is.
struct AgreeCase {
  const char* name;
  // Returns the folder that takes TARGET (save.sav), "" where it cannot be
  // had here.
  std::function<std::string(ScratchFolder&)> prepare;
  std::string control;
  std::string backup;  // its name beside TARGET
};

void PrintTo(const AgreeCase& c, std::ostream* os) { *os << c.name; }

// A folder inside `f` whose path, with "/save.sav.bak", is one byte short of
// PATH_MAX: the backup's path fits, a path of ".qmt-backup.XXXXXX" there
// would not.
std::string FolderNearPathMax(ScratchFolder& f) {
  std::string path = f.Path();
  const size_t want = PATH_MAX - 1 - std::string("/save.sav.bak").size();
  while (path.size() < want) {
    const size_t step = std::min<size_t>(200, want - path.size() - 1);
    path += "/" + std::string(step, 'd');
    if (::mkdir(path.c_str(), 0755) != 0) {
      ADD_FAILURE() << "mkdir " << path.size() << " bytes: " << strerror(errno);
      return "";
    }
  }
  return path;
}

const AgreeCase AgreeCases[] = {
    {"NumberedInAnAppendOnlyFolder",
     [](ScratchFolder& f) { return SetFlag(f.Path(), FS_APPEND_FL) ? f.Path() : ""; }, "--backup=numbered",
     "save.sav.~1~"},
    {"SimpleInAnAppendOnlyFolder",
     [](ScratchFolder& f) { return SetFlag(f.Path(), FS_APPEND_FL) ? f.Path() : ""; }, "--backup=simple",
     "save.sav.bak"},
    {"FolderPathNearPathMax", FolderNearPathMax, "--backup=simple", "save.sav.bak"},
};

class CliDryRunAgrees : public testing::TestWithParam<AgreeCase> {};

TEST_P(CliDryRunAgrees, BothSayYesAndTheApplyLeavesOnlyTheBackup) {
  const AgreeCase& c = GetParam();
  const std::unique_ptr<ScratchFolder> scratch = FolderOpenToAll("qmt-agree");
  const FlagsCleared cleared{scratch->Path()};
  const std::string project = *scratch / "p.qmt";
  WriteFile(project, Project);
  ScratchFolder sub("saves", scratch->Path());
  const std::string target = sub / "save.sav";
  WriteFile(target, Original);
  const std::string folder = c.prepare(sub);
  if (folder.empty()) GTEST_SKIP() << NoFlags;
  const std::string moved = folder + "/save.sav";
  if (moved != target) {
    ASSERT_EQ(::rename(target.c_str(), moved.c_str()), 0) << strerror(errno);
  }
  std::vector<std::string> args = {"apply", project, moved, c.control};
  args.insert(args.end(), SetInside.begin(), SetInside.end());

  std::vector<std::string> dry = args;
  dry.push_back("--dry-run");
  const QmtRun dryRun = RunQmt(dry);
  ASSERT_TRUE(dryRun.child.exited) << dryRun.child.Describe();
  EXPECT_EQ(dryRun.child.status, 0) << dryRun.err;
  EXPECT_EQ(dryRun.out, "1 66 -> 17\n3 68 -> 51\n5 70 -> 85\n");
  const QmtRun run = RunQmt(args);
  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 0) << run.err;
  EXPECT_EQ(ReadFile(moved), Patched(Original, WritesInside));
  EXPECT_EQ(ReadFile(folder + "/" + c.backup), Original);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"save.sav", c.backup}));
}

INSTANTIATE_TEST_SUITE_P(Apply, CliDryRunAgrees, testing::ValuesIn(AgreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qmt_cli_test
