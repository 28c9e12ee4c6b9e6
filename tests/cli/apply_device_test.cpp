// qmt apply on a disk (a block device such as a loop device or a partition):
// its size is the device's, not the 0 its status tells, so the flags inside
// it are written without --grow, the old bytes are read (a dry run shows
// them, a failed write is undone), and --grow cannot lengthen it. Run on a
// loop device where the machine allows one, and everywhere on a stand-in of
// the file layer (a regular file taken for a disk).
#ifndef _WIN32
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files.h"
#include "os/faults.h"
#include "scratch_folder.h"

namespace {

using os::faults::Call;
using qmt_test::Patched;
using qmt_test::ReadFile;
using qmt_test::ScratchFolder;
using qmt_test::WriteFile;

const std::string Project = "#tab\nP\na\n1\nb\n3\nfar\n1000000\n#end\n";
// 64 KiB, its first bytes "ABCDEFGH".
const std::string Contents = "ABCDEFGH" + std::string((64 << 10) - 8, 'x');

enum class Disk { StandIn, Loop };

// The disk that a case writes: the image file itself, taken for a disk by
// the file layer, or a loop device on it.
class DiskTarget {
public:
  DiskTarget(Disk kind, const ScratchFolder& folder) : kind_(kind), image_(folder / "disk.img") {
    WriteFile(image_, Contents);
    path_ = image_;
    if (kind == Disk::Loop) Attach();
  }
  ~DiskTarget() {
#ifndef _WIN32
    if (loop_ >= 0) {
      ::ioctl(loop_, LOOP_CLR_FD, 0);
      ::close(loop_);
    }
#endif
  }
  DiskTarget(const DiskTarget&) = delete;
  DiskTarget& operator=(const DiskTarget&) = delete;

  // Why there is no disk; empty when there is one.
  const std::string& Missing() const { return missing_; }
  const std::string& Path() const { return path_; }
  std::string Bytes() const { return ReadFile(path_); }

  // qmt apply on the disk, its standard output and error kept; with a
  // stand-in, the file layer takes the image for a disk meanwhile.
  int Apply(ApplyOptions o, const std::string& project, std::string& out, std::string& err,
            int failingWrite = 0) const {
    o.project = project;
    o.target = path_;
    os::faults::Off();
    if (kind_ == Disk::StandIn) os::faults::FilesAsDisks();
    if (failingWrite > 0) os::faults::Fail(Call::Write, failingWrite, EIO);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunApply(o);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    os::faults::Off();
    return status;
  }

private:
  void Attach() {
#ifdef _WIN32
    missing_ = "Windows has no loop devices";
#else
    if (::geteuid() != 0) {
      missing_ = "attaching a loop device needs root";
      return;
    }
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
      missing_ = std::string("no loop devices here (/dev/loop-control: ") + std::strerror(errno) + ")";
      return;
    }
    const int backing = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
    // Another program may take the free device first: then the next one.
    for (int tries = 0; tries < 100 && loop_ < 0 && missing_.empty(); ++tries) {
      const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
      const std::string path = "/dev/loop" + std::to_string(number);
      const int fd = number < 0 ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) {
        missing_ = "no free loop device: " + std::string(std::strerror(errno));
      } else if (::ioctl(fd, LOOP_SET_FD, backing) == 0) {
        loop_ = fd;
        path_ = path;
      } else {
        if (errno != EBUSY) missing_ = path + ": " + std::strerror(errno);
        ::close(fd);
      }
    }
    if (loop_ < 0 && missing_.empty()) missing_ = "every free loop device was taken meanwhile";
    ::close(backing);
    ::close(control);
#endif
  }

  Disk kind_;
  std::string image_;
  std::string path_;
  std::string missing_;
  int loop_ = -1;
};

struct Case {
  const char* name;
  std::vector<std::string> sets{};
  bool grow = false;
  bool dryRun = false;
  int failingWrite = 0;  // the n-th write fails with EIO: the journal's is the first
  int status = 0;
  std::string out{};
  std::string err{};  // TARGET stands for the disk's path
  bool written = false;
};

const Case Cases[] = {
    {.name = "InsideWithoutGrow", .sets = {"0:0=17", "0:1=51"}, .written = true},
    {.name = "DryRunShowsTheOldBytes", .sets = {"0:0=17", "0:1=51"}, .dryRun = true, .out = "1 66 -> 17\n3 68 -> 51\n"},
    {.name = "GrowCannotLengthenIt", .sets = {"0:0=17", "0:2=1"}, .grow = true, .status = 1,
     .err = "qmt: TARGET: flag 0:2 \"P/far\" at offset 1000000 (0xf4240) lies at or beyond the end of the device "
            "(65536 bytes), which cannot grow\n"},
    {.name = "FailedWriteIsUndone", .sets = {"0:0=17", "0:1=51"}, .failingWrite = 3, .status = 1,
     .err = "qmt: TARGET: cannot write flag 0:1 \"P/b\" at offset 3 (0x3): Input/output error; nothing was changed\n"},
};

class ApplyOnDisk : public testing::TestWithParam<Disk> {};

TEST_P(ApplyOnDisk, UsesTheDevicesOwnSize) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder;
    const DiskTarget disk(GetParam(), folder);
    if (!disk.Missing().empty()) GTEST_SKIP() << disk.Missing();
    const std::string project = folder / "p.qmt";
    WriteFile(project, Project);
    ApplyOptions o;
    o.sets = c.sets;
    o.grow = c.grow;
    o.dryRun = c.dryRun;
    std::string out;
    std::string err;

    const int status = disk.Apply(o, project, out, err, c.failingWrite);

    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(out, c.out);
    std::string expected = c.err;
    if (const size_t at = expected.find("TARGET"); at != std::string::npos) expected.replace(at, 6, disk.Path());
    EXPECT_EQ(err, expected);
    const std::string bytes = disk.Bytes();
    EXPECT_TRUE(bytes == (c.written ? Patched(Contents, {{1, 17}, {3, 51}}) : Contents))
        << bytes.size() << " bytes, beginning with " << testing::PrintToString(bytes.substr(0, 8));
  }
}

INSTANTIATE_TEST_SUITE_P(Apply, ApplyOnDisk, testing::Values(Disk::StandIn, Disk::Loop),
                         [](const auto& info) { return info.param == Disk::Loop ? "LoopDevice" : "StandIn"; });

}  // namespace
