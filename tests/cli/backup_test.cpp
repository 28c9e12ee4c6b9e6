// The backup of `qmt apply --backup`, run as a process: its owner and
// permission bits, and the holes of a sparse target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apply_project.h"
#include "child_process.h"
#include "files.h"
#include "qmt_process.h"

namespace qmt_cli_test {
namespace {

using namespace qmt_test;

// The backup belongs to whom the target belongs where qmt may say so;
// otherwise it carries no set-user-ID, set-group-ID or sticky bit.
struct OwnershipCase {
  const char* name;
  uid_t owner;  // of the target (its group the same number)
  mode_t mode;
  bool asNobody;
  // The uid and also the gid the backup is expected to carry after the run.
  uid_t backupOwner;
  // The expected permission bits of the backup, compared after masking with 07777.
  mode_t backupMode;
};

void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

class CliBackupOwner : public testing::TestWithParam<OwnershipCase> {};

// Root is needed to chown the target to another user. The backup's owner, group and bits are then
// read back with lstat, so a link at the backup name would be seen as itself.
TEST_P(CliBackupOwner, BackupKeepsOwnerOrDropsSpecialBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const OwnershipCase& c = GetParam();
  const std::unique_ptr<ScratchFolder> folder = FolderOpenToAll("qmt-reliability-owner");
  // 0777 lets a run as nobody create the backup beside the target.
  ASSERT_EQ(::chmod(folder->Path().c_str(), 0777), 0);
  const std::string project = *folder / "p.qmt";
  const std::string target = *folder / "save.sav";
  WriteFile(project, Project);
  WriteFile(target, Original);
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
  // The 07777 mask keeps the special bits and drops the file type. For example, a 07666 target
  // owned by root, applied by nobody, must give a 0666 backup.
  EXPECT_EQ(st.st_mode & 07777, c.backupMode);
  EXPECT_EQ(ReadFile(target + ".bak"), Original);
  EXPECT_EQ(ReadFile(target), Patched(Original, WritesInside));
}

// The first two cases run as root on nobody's files and keep owner and mode as they are. In the
// third, nobody applies to root's file and gets its own backup without the special bits.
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
  WriteFile(project, Project);
  WriteFile(target, Original);
  const int fd = ::open(target.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // A single byte at Size - 1 stretches the file to 256 MiB, leaving a hole between the 8 bytes of
  // Original and the final 'Z'.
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
  // st_blocks counts 512-byte units. Less than 1 MiB allocated for a 256 MiB file shows the holes
  // stayed holes.
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the holes were filled in";
  const int in = ::open(backup.c_str(), O_RDONLY);
  char head[8] = {};
  // It starts at 1 so that a read that fails cannot pass for the zero a hole gives.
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

}  // namespace
}  // namespace qmt_cli_test
