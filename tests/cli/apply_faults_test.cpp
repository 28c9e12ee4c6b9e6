// Faults around the target file through the built `qmt apply`, run as a
// process: each case once without and once with --backup, comparing the
// folders afterwards with what they held before; and the growth to the
// largest offset.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apply_project.h"
#include "child_process.h"
#include "files.h"
#include "folder_picture.h"
#include "qmt_process.h"
#include "tiny_filesystem.h"

namespace qmt_cli_test {
namespace {

using namespace qmt_test;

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
  WriteFile(p / name, Original);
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
    // Room for the journal's and the backup's one page each and no more:
    // the growing write fails after the backup is complete, and the bytes
    // before it are put back.
    {"RoomForBackupOnly", [](const Place& p) { return Plain(p, "save.sav"); }, Outcome::Written,
     Outcome::WriteFailed, "save.sav", true, false, 0, 8192},
    {"NobodyOnRootsFile", [](const Place& p) { return Plain(p, "save.sav", 0644); }, Outcome::OpenRefused,
     Outcome::OpenRefused, "", false, true},
    // Nobody may write the file but may not add its backup to the folder.
    {"NobodyOnSharedFile", [](const Place& p) { return Plain(p, "save.sav", 0666); }, Outcome::Written,
     Outcome::BackupRefused, "save.sav", false, true},
};

class CliFaults : public testing::TestWithParam<CliFault> {};

TEST_P(CliFaults, ApplyChangesOnlyDeclaredBytesAndReportsFailures) {
  const CliFault& fault = GetParam();
  if ((fault.asNobody || fault.tinyRoom >= 0) && ::geteuid() != 0) GTEST_SKIP() << "needs root";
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
    WriteFile(project, Project);
    const std::string target = fault.prepare(place);
    if (tiny) {
      ASSERT_TRUE(tiny->Fill(static_cast<size_t>(fault.tinyRoom)));
    }
    const std::string targetFolder = tiny ? *tiny / "" : folder.Path();
    const std::string filler = tiny ? "filler" : "";

    Picture expectedTargets = Take(targetFolder);
    const Picture expectedProjects = Take(folder.Path());
    const std::string targetName = std::filesystem::path(target).filename().string();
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
  WriteFile(project, "#tab\nP\nlast\n$7FFFFFFF\n#end\n");
  WriteFile(target, Original);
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
  EXPECT_EQ(ReadFile(target + ".bak"), Original);
}

}  // namespace
}  // namespace qmt_cli_test
