// Faults around the target file through the built `qmt apply`, run as a
// process: each case once without and once with --backup, comparing the
// folders afterwards with what they held before.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "memory_goal.h"
#include "reliability_support.h"

namespace reliability {
namespace {

const std::string Qmt = QMT_BINARY_DIR "/src/cli/qmt";

const std::string Original = "ABCDEFGH";

// Pages 0 and 1 inside an 8-byte target, page 2 far beyond its end.
const std::string Project = "#tab\nP0\nf1\n1\nf3\n3\n#tab\nP1\nf5\n5\n#tab\nP2\nfar\n1000000\n#end\n";
using Writes = std::vector<std::pair<int32_t, unsigned char>>;
const std::vector<std::string> SetInside = {"--set", "0:0=0x11", "--set", "0:1=0x33", "--set", "1:0=0x55"};
const Writes WritesInside = {{1, 0x11}, {3, 0x33}, {5, 0x55}};
const std::vector<std::string> SetFar = {"--set", "0:0=0x11", "--set", "0:1=0x33", "--set", "2:0=0x99"};
const Writes WritesFar = {{1, 0x11}, {3, 0x33}, {1000000, 0x99}};

std::string Patched(std::string bytes, const Writes& writes) {
  for (auto [offset, value] : writes) {
    if (static_cast<size_t>(offset) >= bytes.size()) bytes.resize(static_cast<size_t>(offset) + 1, '\0');
    bytes[static_cast<size_t>(offset)] = static_cast<char>(value);
  }
  return bytes;
}

// WriteFailed: a write failed after the backup, and the bytes written
// before it were put back.
enum class Outcome { OpenRefused, LimitRefused, BackupRefused, WriteFailed, Written };

// Where the target lies: the case's scratch folder or a tiny filesystem
// filled up but for `room` bytes.
struct Place {
  ScratchFolder& folder;
  TinyFilesystem* tiny;
  std::string operator/(const std::string& name) const { return tiny ? *tiny / name : folder / name; }
};

struct CliFault {
  const char* name;
  std::function<std::string(const Place&)> prepare;  // returns TARGET
  Outcome plain;       // without --backup
  Outcome withBackup;  // with --backup
  std::string receiver = "";  // the entry of the target's folder that is written
  bool far = false;           // write the flag beyond the end (with SetFar)
  bool asNobody = false;
  rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE for qmt, when not 0
  long tinyRoom = -1;        // a tiny filesystem with this much room left
};

void PrintTo(const CliFault& f, std::ostream* os) { *os << f.name; }

std::string Plain(const Place& p, const std::string& name, mode_t mode = 0644) {
  EXPECT_TRUE(WriteBytes(p / name, Original, mode));
  EXPECT_EQ(::chmod((p / name).c_str(), mode), 0);
  return p / name;
}

const std::string OddName = "セーブ データ \"1\" 'a' ＆ ｾｰﾌﾞ.sav ";

const CliFault CliFaultCases[] = {
    {"MissingFile", [](const Place& p) { return p / "missing.sav"; }, Outcome::OpenRefused, Outcome::OpenRefused},
    {"Folder",
     [](const Place& p) {
       EXPECT_EQ(::mkdir((p / "folder").c_str(), 0755), 0);
       return p / "folder";
     },
     Outcome::OpenRefused, Outcome::OpenRefused},
    {"ReadOnly", [](const Place& p) { return Plain(p, "save.sav", 0444); }, Outcome::OpenRefused,
     Outcome::OpenRefused},
    {"OddCharactersInName", [](const Place& p) { return Plain(p, OddName); }, Outcome::Written, Outcome::Written,
     OddName},
    // The file the link points to is written; the link stays a link, and the
    // backup, named after the link, is a plain copy.
    {"SymbolicLink",
     [](const Place& p) {
       Plain(p, "save.sav");
       EXPECT_EQ(::symlink("save.sav", (p / "link.sav").c_str()), 0);
       return p / "link.sav";
     },
     Outcome::Written, Outcome::Written, "save.sav"},
    {"DanglingLink",
     [](const Place& p) {
       EXPECT_EQ(::symlink("absent.sav", (p / "link.sav").c_str()), 0);
       return p / "link.sav";
     },
     Outcome::OpenRefused, Outcome::OpenRefused},
    // A FIFO has no offsets to write at: refused when it is opened, as a dry
    // run refuses it. /dev/full takes none of the writes. Neither may be
    // waited on.
    {"Fifo",
     [](const Place& p) {
       EXPECT_EQ(::mkfifo((p / "pipe").c_str(), 0644), 0);
       return p / "pipe";
     },
     Outcome::OpenRefused, Outcome::OpenRefused},
    {"FullDevice", [](const Place&) { return std::string("/dev/full"); }, Outcome::WriteFailed,
     Outcome::BackupRefused},
    // The file may not grow as far as the last flag (SIGXFSZ as the shell
    // leaves it): refused before anything is written, the backup included.
    {"FileSizeLimit", [](const Place& p) { return Plain(p, "save.sav"); }, Outcome::LimitRefused,
     Outcome::LimitRefused, "save.sav", true, false, 4096},
    // A full filesystem: bytes in place need no room, a backup does.
    {"FullFilesystem", [](const Place& p) { return Plain(p, "save.sav"); }, Outcome::Written,
     Outcome::BackupRefused, "save.sav", false, false, 0, 0},
    // Room for the backup's one page and no more: the growing write fails
    // after the backup is complete, and the bytes before it are put back.
    {"RoomForBackupOnly", [](const Place& p) { return Plain(p, "save.sav"); }, Outcome::Written,
     Outcome::WriteFailed, "save.sav", true, false, 0, 4096},
    {"NobodyOnRootsFile", [](const Place& p) { return Plain(p, "save.sav", 0644); }, Outcome::OpenRefused,
     Outcome::OpenRefused, "", false, true},
    // Nobody may write the file but may not add its backup to the folder.
    {"NobodyOnSharedFile", [](const Place& p) { return Plain(p, "save.sav", 0666); }, Outcome::Written,
     Outcome::BackupRefused, "save.sav", false, true},
};

struct QmtRun {
  ChildResult child;
  std::string out;
  std::string err;
};

// How qmt is started.
struct QmtStart {
  bool asNobody = false;
  rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE when not 0, SIGXFSZ left as it is by default
  int pendingSignal = 0;     // held back and pending already when qmt starts
  bool closedOutput = false; // standard output a pipe whose reader is gone
  bool discardOutput = false;  // standard output /dev/null
  bool fullOutput = false;     // standard output /dev/full
  int closed = -1;             // a standard descriptor closed when qmt starts
  int ontoFd = -1;             // a standard descriptor opened on `onto` for reading and writing (1<>FILE)
  std::string onto = "";
};

// Runs qmt with `args`, its standard output and error kept outside the
// folders that are compared, without backup settings in its environment.
QmtRun RunQmt(const std::vector<std::string>& args, const QmtStart& start = {}) {
  ScratchFolder out("qmt-reliability-out");
  ::chmod(out.Path().c_str(), 0777);
  const std::string outPath = out / "out";
  const std::string errPath = out / "err";
  // The build folder may lie where nobody cannot enter: nobody runs a copy.
  std::unique_ptr<ScratchFolder> reachable;
  std::string program = Qmt;
  if (start.asNobody) {
    reachable = FolderOpenToAll("qmt-reliability-bin");
    program = *reachable / "qmt";
    std::error_code ec;
    fs::copy_file(Qmt, program, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  QmtRun run;
  run.child = RunChild(
      [&] {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int output = start.discardOutput ? ::open("/dev/null", O_WRONLY)
                     : start.fullOutput  ? ::open("/dev/full", O_WRONLY)
                                         : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (start.closedOutput) {
          int ends[2];
          if (::pipe(ends) != 0) return 119;
          ::close(ends[0]);
          output = ends[1];
        }
        if (err < 0 || output < 0 || ::dup2(output, 1) < 0 || ::dup2(err, 2) < 0) return 120;
        if (start.closed >= 0) ::close(start.closed);
        if (start.ontoFd >= 0) {
          const int onto = ::open(start.onto.c_str(), O_RDWR);
          if (onto < 0 || ::dup2(onto, start.ontoFd) < 0) return 124;
        }
        if (start.asNobody && !BecomeNobody()) return 121;
        for (int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        if (start.fileSizeLimit) {
          const struct rlimit limit {start.fileSizeLimit, start.fileSizeLimit};
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 122;
        }
        if (start.pendingSignal) {
          sigset_t one;
          sigemptyset(&one);
          sigaddset(&one, start.pendingSignal);
          if (::sigprocmask(SIG_BLOCK, &one, nullptr) != 0 || ::raise(start.pendingSignal) != 0) return 123;
        }
        ::unsetenv("VERSION_CONTROL");
        ::unsetenv("SIMPLE_BACKUP_SUFFIX");
        std::vector<std::string> words = args;
        std::vector<char*> argv;
        argv.push_back(program.data());
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 127;
      },
      std::chrono::seconds(120));
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

class CliFaults : public testing::TestWithParam<CliFault> {};

TEST_P(CliFaults, ApplyChangesOnlyDeclaredBytesAndReportsFailures) {
  const CliFault& fault = GetParam();
  if ((fault.asNobody || fault.tinyRoom >= 0) && ::geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(::access(Qmt.c_str(), X_OK), 0) << Qmt;
  for (bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with --backup" : "without --backup");
    const Outcome outcome = backup ? fault.withBackup : fault.plain;
    const std::unique_ptr<ScratchFolder> scratch = FolderOpenToAll("qmt-reliability");
    ScratchFolder& folder = *scratch;
    std::unique_ptr<TinyFilesystem> tiny;
    if (fault.tinyRoom >= 0) {
      tiny = std::make_unique<TinyFilesystem>(64 * 1024);
      if (!tiny->Mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    const Place place{folder, tiny.get()};
    const std::string project = folder / "p.qmt";
    ASSERT_TRUE(WriteBytes(project, Project));
    const std::string target = fault.prepare(place);
    if (tiny) {
      ASSERT_TRUE(tiny->Fill(static_cast<size_t>(fault.tinyRoom)));
    }
    const std::string targetFolder = tiny ? *tiny / "" : folder.Path();
    const std::string filler = tiny ? "filler" : "";

    Picture expectedTargets = Take(targetFolder);
    const Picture expectedProjects = Take(folder.Path());
    const std::string targetName = fs::path(target).filename().string();
    const Writes& writes = fault.far ? WritesFar : WritesInside;
    if (outcome == Outcome::Written && !fault.receiver.empty()) {
      const std::string receiver = place / fault.receiver;
      struct stat st {};
      ASSERT_EQ(::stat(receiver.c_str(), &st), 0);
      expectedTargets[fault.receiver] = FileDescription(st.st_mode, Patched(Original, writes));
    }
    if ((outcome == Outcome::Written || outcome == Outcome::WriteFailed) && backup && target != "/dev/full") {
      expectedTargets[targetName + ".bak"] = FileDescription(0644, Original);
    }

    std::vector<std::string> args = {"apply", project, target, "--grow"};
    const std::vector<std::string>& sets = fault.far ? SetFar : SetInside;
    args.insert(args.end(), sets.begin(), sets.end());
    if (backup) args.push_back("--backup");
    const QmtRun run = RunQmt(args, {.asNobody = fault.asNobody, .fileSizeLimit = fault.fileSizeLimit});

    const char* message = outcome == Outcome::OpenRefused     ? "' for writing: "
                          : outcome == Outcome::LimitRefused  ? " lies at or beyond the file size limit (4096 bytes)"
                          : outcome == Outcome::WriteFailed   ? "; nothing was changed"
                          : outcome == Outcome::BackupRefused ? "the backup failed, nothing was written"
                                                              : nullptr;
    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    if (message) {
      EXPECT_EQ(run.child.status, 1) << run.err;
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.child.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
    }
    Picture afterTargets = Take(targetFolder);
    if (!filler.empty()) {  // the filler is the test's own
      afterTargets.erase(filler);
      expectedTargets.erase(filler);
    }
    EXPECT_EQ(afterTargets, expectedTargets) << Differences(expectedTargets, afterTargets);
    if (tiny) {
      const Picture after = Take(folder.Path());
      EXPECT_EQ(after, expectedProjects) << Differences(expectedProjects, after);
    }
    struct stat st {};
    EXPECT_NE(::lstat("/dev/full.bak", &st), 0) << "a backup of a device was made";
  }
}

INSTANTIATE_TEST_SUITE_P(Apply, CliFaults, testing::ValuesIn(CliFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest offset: with --grow the file becomes 2 GiB, sparse, and the
// backup holds the 8 bytes it had before.
TEST(CliGrowth, LargestOffsetGrowsSparselyWithExactBackup) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  ASSERT_TRUE(WriteBytes(project, "#tab\nP\nlast\n$7FFFFFFF\n#end\n"));
  ASSERT_TRUE(WriteBytes(target, Original));
  const QmtRun run = RunQmt({"apply", project, target, "--grow", "--backup", "--set", "0:0=0x7f"});
  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, int64_t{INT32_MAX} + 1);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the gap was filled in";
  const int fd = ::open(target.c_str(), O_RDONLY);
  char head[8] = {};
  char last = 0;
  EXPECT_EQ(::pread(fd, head, sizeof head, 0), 8);
  EXPECT_EQ(::pread(fd, &last, 1, INT32_MAX), 1);
  ::close(fd);
  EXPECT_EQ(std::string(head, 8), Original);
  EXPECT_EQ(last, 0x7f);
  EXPECT_EQ(ReadBytes(target + ".bak"), Original);
}

// The commands that only read must not wait on a FIFO either.
TEST(CliFifo, ReadingCommandsDoNotWaitOnAFifo) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string pipe = folder / "pipe";
  ASSERT_TRUE(WriteBytes(project, Project));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", project, pipe}, {"apply", "--dry-run", project, pipe, "--all"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const QmtRun run = RunQmt(args);
    // A FIFO has no bytes and no end: "past end" for every flag, or a
    // refusal, but an answer.
    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    EXPECT_TRUE(run.child.status == 0 || run.child.status == 1) << run.err;
  }
  EXPECT_EQ(Take(folder.Path()).size(), 2u);
}

// Page P of 16 flags at offsets 16*P to 16*P+15, for `pages` pages.
std::string FlagsProject(int pages, int64_t base = 0) {
  std::string project;
  for (int p = 0; p < pages; ++p) {
    project += "#tab\nP" + std::to_string(p) + "\n";
    for (int f = 0; f < 16; ++f)
      project += "f" + std::to_string(f) + "\n" + std::to_string(base + p * 16 + f) + "\n";
  }
  return project + "#end\n";
}

// A backup larger than the file size limit (SIGXFSZ as the shell leaves
// it): refused as a failed backup, nothing written, no temporary file left.
TEST(CliFileSizeLimit, BackupPastTheLimitLeavesNothingBehind) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  ASSERT_TRUE(WriteBytes(project, Project));
  ASSERT_TRUE(WriteBytes(target, std::string(64 << 10, 'A')));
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

// A signal that comes while qmt applies is held until qmt can stop cleanly:
// during the backup it stops before anything is written and leaves no
// temporary file; during the writes it lets them end first. The signal is
// pending already when qmt starts (its parent held it back), so it meets
// the first place where qmt looks, on every run alike.
TEST(CliSignals, SignalsStopAnApplyOnlyWhereItIsWhole) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool backup : {false, true}) {
      const std::string name = std::string("SIG") + sigabbrev_np(signal);
      SCOPED_TRACE(name + (backup ? " with --backup" : " without --backup"));
      ScratchFolder folder;
      const std::string project = folder / "p.qmt";
      const std::string target = folder / "save.sav";
      ASSERT_TRUE(WriteBytes(project, Project));
      ASSERT_TRUE(WriteBytes(target, Original));
      std::vector<std::string> args = {"apply", project, target, "--verbose"};
      args.insert(args.end(), SetInside.begin(), SetInside.end());
      if (backup) args.push_back("--backup");
      const Picture before = Take(folder.Path());

      const QmtRun run = RunQmt(args, {.pendingSignal = signal});

      ASSERT_FALSE(run.child.exited) << run.child.Describe() << ": " << run.err;
      EXPECT_EQ(run.child.signal, signal);
      const Picture after = Take(folder.Path());
      if (backup) {
        EXPECT_EQ(after, before) << Differences(before, after);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("stopped by " + name + "; the backup failed, nothing was written"), std::string::npos)
            << run.err;
      } else {
        EXPECT_EQ(ReadBytes(target), Patched(Original, WritesInside));
        EXPECT_EQ(run.out, "1 -> 17\n3 -> 51\n5 -> 85\n");
        EXPECT_NE(run.err.find("stopped by " + name + " once the writes were over; all 3 writes were done"),
                  std::string::npos)
            << run.err;
      }
    }
  }
}

// --verbose into a pipe whose reader is gone: every write is still made,
// and the lost output is reported.
TEST(CliOutput, ClosedOutputNeitherStopsNorLosesWrites) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  ASSERT_TRUE(WriteBytes(project, FlagsProject(16)));
  ASSERT_TRUE(WriteBytes(target, std::string(256, 'A')));
  const QmtRun run = RunQmt({"apply", project, target, "--all", "--verbose"}, {.closedOutput = true});
  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 1);
  EXPECT_EQ(run.err, "qmt: write error: Broken pipe; all 256 writes were done\n");
  EXPECT_EQ(ReadBytes(target), std::string(256, '\0'));
}

// Standard output or error closed when qmt starts: the target must not take
// the closed stream's number, or what qmt prints (a refusal, the listing of
// a dry run, the verbose lines, once more than a buffer of them) would land
// in the save. The 256 flags lie past 1 GB in a sparse target, so that the
// listings pass 4 KiB.
struct ClosedStreamCase {
  const char* name;
  int closed;
  std::vector<std::string> options;
  bool shortTarget;   // a target that ends before the flags: the apply is refused
  bool backupFolder;  // the backup's name is taken by a folder: the backup fails
  bool written;       // the flags are written (0, and 255 for 0:0)
};

void PrintTo(const ClosedStreamCase& c, std::ostream* os) { *os << c.name; }

class CliClosedStream : public testing::TestWithParam<ClosedStreamCase> {};

TEST_P(CliClosedStream, NothingPrintedLandsInTheTarget) {
  const ClosedStreamCase& c = GetParam();
  constexpr int64_t Base = 1'000'000'000;
  const std::string header = "HEADER-OF-THE-SAVE";
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  ASSERT_TRUE(WriteBytes(project, FlagsProject(16, Base)));
  ASSERT_TRUE(WriteBytes(target, header + std::string(256, 'A')));
  const off_t size = c.shortTarget ? static_cast<off_t>(header.size() + 256) : Base + 256;
  ASSERT_EQ(::truncate(target.c_str(), size), 0);
  if (c.backupFolder) {
    ASSERT_EQ(::mkdir((target + ".bak").c_str(), 0700), 0);
  }
  std::vector<std::string> args = {"apply", project, target, "--all", "-s", "0:0=255"};
  args.insert(args.end(), c.options.begin(), c.options.end());

  const QmtRun run = RunQmt(args, {.closed = c.closed});
  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 1);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  const int fd = ::open(target.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The first 64 KiB: the save's own bytes, then its hole.
  std::string expected = header + std::string(256, 'A');
  expected.resize(static_cast<size_t>(std::min<off_t>(size, 64 * 1024)), '\0');
  std::string head(expected.size(), '\1');
  EXPECT_EQ(::pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  EXPECT_EQ(head, expected);
  if (!c.shortTarget) {
    std::string flags(256, '\1');
    EXPECT_EQ(::pread(fd, flags.data(), flags.size(), Base), 256);
    std::string planned(256, '\0');
    if (c.written) planned[0] = '\xff';
    EXPECT_EQ(flags, planned);
  }
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliClosedStream,
    testing::Values(ClosedStreamCase{"RefusedWithErrorClosed", 2, {}, true, false, false},
                    ClosedStreamCase{"FailedBackupWithErrorClosed", 2, {"--backup"}, false, true, false},
                    ClosedStreamCase{"DryRunWithOutputClosed", 1, {"--dry-run"}, false, false, false},
                    ClosedStreamCase{"VerboseWithOutputClosed", 1, {"--verbose"}, false, false, true}),
    [](const testing::TestParamInfo<ClosedStreamCase>& info) { return std::string(info.param.name); });

// A standard stream that is the target (1<>save): what qmt prints there
// would land in the save, so qmt refuses, with a message where standard
// error is elsewhere and silently where it is the target too.
TEST(CliStreamOnTarget, RefusedBeforeAnythingLandsInTheSave) {
  const struct {
    int fd;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {1, {"--dry-run"}, ": the target is standard output\n"},
      {1, {"--verbose"}, ": the target is standard output\n"},
      {2, {"--set", "9:9=1"}, ""},  // the unknown flag's message would go into the save
      {2, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fd) + " " + (c.options.empty() ? "" : c.options[0]));
    ScratchFolder folder;
    const std::string project = folder / "p.qmt";
    const std::string target = folder / "save.sav";
    ASSERT_TRUE(WriteBytes(project, Project));
    ASSERT_TRUE(WriteBytes(target, Original));
    std::vector<std::string> args = {"apply", project, target, "--all"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Picture before = Take(folder.Path());

    const QmtRun run = RunQmt(args, {.ontoFd = c.fd, .onto = target});

    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    EXPECT_EQ(run.child.status, 1);
    EXPECT_EQ(run.err, c.err.empty() ? "" : "qmt: " + target + c.err);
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
  EXPECT_TRUE(WriteBytes(folder / name, Original, mode));
  EXPECT_EQ(::chmod((folder / name).c_str(), mode), 0);
  return folder / name;
}

const std::string LongName(252, 's');  // with ".bak", one past NAME_MAX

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
       EXPECT_TRUE(WriteBytes(f / "save.sav.bak", "root's backup"));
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
       EXPECT_TRUE(WriteBytes(f / "save.sav", std::string(64 << 10, 'A')));
       return f / "save.sav";
     },
     {"--backup=simple", "--set", "0:0=1"}, "qmt: TARGET.bak: File too large; the backup failed, nothing was written\n",
     {.fileSizeLimit = 4096}},
};

class CliDryRunParity : public testing::TestWithParam<ParityCase> {};

TEST_P(CliDryRunParity, DryRunRefusesWhatTheApplyRefuses) {
  const ParityCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::unique_ptr<ScratchFolder> folder = FolderOpenToAll("qmt-parity");
  const std::string project = *folder / "p.qmt";
  ASSERT_TRUE(WriteBytes(project, Project));
  const std::string target = c.prepare(*folder);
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

// Output into a full device: reported with the system's reason where the
// flush at the end meets it, and with none where a write before it failed
// (no reason is made up), with the command's failure status.
TEST(CliOutput, FullOutputIsReported) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  ASSERT_TRUE(WriteBytes(project, FlagsProject(1)));
  ASSERT_TRUE(WriteBytes(folder / "a.sav", std::string(256 * 1024, 'A')));
  ASSERT_TRUE(WriteBytes(folder / "b.sav", std::string(256 * 1024, 'B')));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"show", project}, 1, "qmt: write error: No space left on device\n"},
      {{"--version"}, 1, "qmt: write error: No space left on device\n"},
      {{"diff", folder / "a.sav", folder / "b.sav"}, 2, "qmt: write error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const QmtRun run = RunQmt(c.args, {.fullOutput = true});
    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    EXPECT_EQ(run.child.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

// The backup belongs to whom the target belongs where qmt may say so;
// otherwise it carries no set-user-ID, set-group-ID or sticky bit.
struct OwnershipCase {
  const char* name;
  uid_t owner;  // of the target (its group the same number)
  mode_t mode;
  bool asNobody;
  uid_t backupOwner;
  mode_t backupMode;
};

void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

class CliBackupOwner : public testing::TestWithParam<OwnershipCase> {};

TEST_P(CliBackupOwner, BackupKeepsOwnerOrDropsSpecialBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const OwnershipCase& c = GetParam();
  const std::unique_ptr<ScratchFolder> folder = FolderOpenToAll("qmt-reliability-owner");
  ASSERT_EQ(::chmod(folder->Path().c_str(), 0777), 0);
  const std::string project = *folder / "p.qmt";
  const std::string target = *folder / "save.sav";
  ASSERT_TRUE(WriteBytes(project, Project));
  ASSERT_TRUE(WriteBytes(target, Original));
  ASSERT_EQ(::chown(target.c_str(), c.owner, c.owner), 0);
  ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
  std::vector<std::string> args = {"apply", project, target, "--backup"};
  args.insert(args.end(), SetInside.begin(), SetInside.end());

  const QmtRun run = RunQmt(args, {.asNobody = c.asNobody});

  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(::lstat((target + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, c.backupOwner);
  EXPECT_EQ(st.st_gid, c.backupOwner);
  EXPECT_EQ(st.st_mode & 07777, c.backupMode);
  EXPECT_EQ(ReadBytes(target + ".bak"), Original);
  EXPECT_EQ(ReadBytes(target), Patched(Original, WritesInside));
}

INSTANTIATE_TEST_SUITE_P(
    Backup, CliBackupOwner,
    testing::Values(OwnershipCase{"RootOnAUsersSetuidProgram", NobodyId, 04755, false, NobodyId, 04755},
                    OwnershipCase{"RootOnAUsersPrivateFile", NobodyId, 0600, false, NobodyId, 0600},
                    OwnershipCase{"UserOnRootsSetuidFile", 0, 07666, true, NobodyId, 0666}),
    [](const auto& info) { return std::string(info.param.name); });

// A sparse target gets a sparse backup with the same bytes.
TEST(CliBackupHoles, HolesAreCopiedAsHoles) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  constexpr off_t Size = off_t{256} << 20;
  ASSERT_TRUE(WriteBytes(project, Project));
  ASSERT_TRUE(WriteBytes(target, Original));
  const int fd = ::open(target.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "Z", 1, Size - 1), 1);
  ::close(fd);
  std::vector<std::string> args = {"apply", project, target, "--backup"};
  args.insert(args.end(), SetInside.begin(), SetInside.end());

  const QmtRun run = RunQmt(args);

  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 0) << run.err;
  const std::string backup = target + ".bak";
  struct stat st {};
  ASSERT_EQ(::stat(backup.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, Size);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the holes were filled in";
  const int in = ::open(backup.c_str(), O_RDONLY);
  char head[8] = {};
  char middle = 1;
  char last = 0;
  EXPECT_EQ(::pread(in, head, sizeof head, 0), 8);
  EXPECT_EQ(::pread(in, &middle, 1, Size / 2), 1);
  EXPECT_EQ(::pread(in, &last, 1, Size - 1), 1);
  ::close(in);
  EXPECT_EQ(std::string(head, 8), Original);
  EXPECT_EQ(middle, 0);
  EXPECT_EQ(last, 'Z');
}

// Crafted projects cost qmt at most 2 x their size + 16 bytes a line +
// 64 MiB of memory, measured as the peak of the child process; and every
// message stays short.
struct CostCase {
  const char* name;
  // The project's text, written a piece at a time to `out`: a head, `count`
  // times a repeated piece, a tail.
  std::string head;
  std::string piece;
  std::string tail;
  std::vector<std::string> args;  // PROJECT and TARGET stand for the paths
  int status;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class CliCost : public testing::TestWithParam<CostCase> {};


TEST_P(CliCost, PeakMemoryStaysWithinTheBound) {
  const CostCase& c = GetParam();
  // The sanitizers' own memory is not qmt's: there only smaller files, and
  // no bound.
  const size_t bytes = size_t{Sanitized ? 4 : 32} << 20;
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  ASSERT_TRUE(WriteBytes(target, Original));
  std::FILE* out = std::fopen(project.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs(c.head.c_str(), out);
  const size_t count = bytes / c.piece.size();
  for (size_t i = 0; i < count; ++i) std::fwrite(c.piece.data(), 1, c.piece.size(), out);
  std::fputs(c.tail.c_str(), out);
  ASSERT_EQ(std::fclose(out), 0);
  const size_t size = c.head.size() + count * c.piece.size() + c.tail.size();
  const auto newlines = [](const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); };
  const size_t lines = newlines(c.head) + count * newlines(c.piece) + newlines(c.tail);
  std::vector<std::string> args = c.args;
  for (std::string& a : args) a = a == "PROJECT" ? project : a == "TARGET" ? target : a;

  const QmtRun run = RunQmt(args, {.discardOutput = true});

  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, c.status) << run.err.substr(0, 2000);
  EXPECT_LT(run.err.size(), 4096u) << run.err.substr(0, 2000);
  const long boundKiB = MemoryGoalKiB(size, lines);
  RecordProperty("peak_kib", std::to_string(run.child.peakKiB));
  RecordProperty("bound_kib", std::to_string(boundKiB));
  if (!Sanitized) {
    EXPECT_LE(run.child.peakKiB, boundKiB) << "file " << size << " bytes, " << lines << " lines";
  }
}

const std::string EmptyDocHead = "#title\nT\n#tab\nP\nf\n1\n#doc\n";
const std::string EmptyDocTail = "#eodoc\n#end\n";

// The end of a page: `count` flags and the project's end.
std::string FlagsAndEnd(int count) {
  std::string text;
  for (int f = 0; f < count; ++f) text += "f" + std::to_string(f) + "\n" + std::to_string(f) + "\n";
  return text + "#end\n";
}

INSTANTIATE_TEST_SUITE_P(
    Projects, CliCost,
    testing::Values(
        CostCase{"HugePageNameAndMistypedSet", "#tab\n", "PPPPPPPP", "\nf\n1\n#end\n",
                 {"apply", "PROJECT", "TARGET", "--set", "Pages/f=1"}, 2},
        CostCase{"HugePageNameShown", "#tab\n", "\xB1\x1b", "\nf\n1\n#end\n", {"show", "PROJECT"}, 0},
        CostCase{"HugePageNameCompleted", "#tab\n", "\xB1", "\n" + FlagsAndEnd(16),
                 {"complete-refs", "flags", "PROJECT"}, 0},
        CostCase{"EmptyDocLinesCheck", EmptyDocHead, "\n", EmptyDocTail, {"check", "PROJECT"}, 0},
        CostCase{"EmptyDocLinesDryRun", EmptyDocHead, "\n", EmptyDocTail,
                 {"apply", "--dry-run", "--all", "PROJECT", "TARGET"}, 0},
        CostCase{"EmptyDocLinesShowJson", EmptyDocHead, "\n", EmptyDocTail, {"show", "--json", "PROJECT"}, 0},
        CostCase{"EmptyDocLinesRead", EmptyDocHead, "\n", EmptyDocTail, {"read", "PROJECT", "TARGET"}, 0},
        CostCase{"LongDocLineOfControlsShowJson", EmptyDocHead, "\x1b", "\n" + EmptyDocTail,
                 {"show", "--json", "PROJECT"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
