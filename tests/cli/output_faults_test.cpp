// qmt's standard streams in trouble, run as a process: a closed pipe, a
// full device, a stream closed when qmt starts (the target must not take
// its number), and a FIFO given as a target to the commands that only read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apply_project.h"
#include "files.h"
#include "folder_picture.h"
#include "qmt_process.h"

namespace qmt_cli_test {
namespace {

using namespace qmt_test;

// --verbose into a pipe whose reader is gone: every write is still made,
// and the lost output is reported.
TEST(CliOutput, ClosedOutputNeitherStopsNorLosesWrites) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string target = folder / "save.sav";
  WriteFile(project, FlagsProject(16));
  WriteFile(target, std::string(256, 'A'));
  const QmtRun run = RunQmt({"apply", project, target, "--all", "--verbose"}, {.output = Output::ClosedPipe});
  ASSERT_TRUE(run.child.exited) << run.child.Describe();
  EXPECT_EQ(run.child.status, 1);
  EXPECT_EQ(run.err, "qmt: write error: Broken pipe; all 256 writes were done\n");
  EXPECT_EQ(ReadFile(target), std::string(256, '\0'));
}

// Output into a full device: reported with the system's reason where the
// flush at the end meets it, and with none where a write before it failed
// (no reason is made up), with the command's failure status.
TEST(CliOutput, FullOutputIsReported) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  WriteFile(project, FlagsProject(1));
  WriteFile(folder / "a.sav", std::string(256 * 1024, 'A'));
  WriteFile(folder / "b.sav", std::string(256 * 1024, 'B'));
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
    const QmtRun run = RunQmt(c.args, {.output = Output::FullDevice});
    ASSERT_TRUE(run.child.exited) << run.child.Describe();
    EXPECT_EQ(run.child.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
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
  WriteFile(project, FlagsProject(16, Base));
  WriteFile(target, header + std::string(256, 'A'));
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

// The commands that only read must not wait on a FIFO either.
TEST(CliFifo, ReadingCommandsDoNotWaitOnAFifo) {
  ScratchFolder folder;
  const std::string project = folder / "p.qmt";
  const std::string pipe = folder / "pipe";
  WriteFile(project, Project);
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

}  // namespace
}  // namespace qmt_cli_test
