// A signal raised at an exact point of qmt apply: between two writes of the
// target, or while the backup is copied. The apply runs in a child of the
// test, which raises the signal itself just before the chosen write reaches
// the system (the file layer's fault switch), so the point is the same on
// every run and nothing races.
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "cli/commands.h"
#include "files.h"
#include "os/faults.h"
#include "scratch_folder.h"

namespace {

using os::faults::Call;
using qmt_test::ChildResult;
using qmt_test::Patched;
using qmt_test::ReadFile;
using qmt_test::RunChild;
using qmt_test::ScratchFolder;
using qmt_test::WriteFile;

const std::string Project = "#tab\nP\na\n1\nb\n3\nc\n5\n#end\n";
const std::string Original = "0123456789";

// qmt apply of three flags, --backup where asked, in a child whose
// `signal` is raised just before its `nth` write (the journal's, then the
// backup's copy and its length come first) and ignored from the start where
// asked.
ChildResult ApplyRaising(const ScratchFolder& folder, bool backup, int signal, int nth, bool ignored) {
  return RunChild(
      [&] {
        ::signal(signal, ignored ? SIG_IGN : SIG_DFL);
        ApplyOptions o;
        o.project = folder / "p.qmt";
        o.target = folder / "save.sav";
        o.sets = {"0:0=17", "0:1=51", "0:2=85"};
        o.backup = backup ? BackupControl::Simple : BackupControl::None;
        o.suffix = ".bak";
        os::faults::Count();
        os::faults::Before(Call::Write, nth, [signal] { ::raise(signal); });
        return RunApply(o);
      },
      std::chrono::seconds(60));
}

TEST(CliSignalPoints, HeldWhereverTheyCome) {
  const struct {
    const char* where;
    bool backup;
    int nth;  // the write before which the signal comes; the journal's is the first
  } points[] = {
      {"between the first and the second write", false, 3},
      {"between the second and the third write", false, 4},
      {"while the backup is copied", true, 2},
  };
  for (const int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGHUP}) {
    for (const auto& p : points) {
      for (const bool ignored : {false, true}) {
        SCOPED_TRACE(std::string("SIG") + sigabbrev_np(signal) + " " + p.where + (ignored ? ", ignored" : ""));
        const ScratchFolder folder;
        WriteFile(folder / "p.qmt", Project);
        WriteFile(folder / "save.sav", Original);

        const ChildResult child = ApplyRaising(folder, p.backup, signal, p.nth, ignored);

        const bool stopsInTheBackup = p.backup && !ignored;
        if (ignored) {
          EXPECT_TRUE(child.exited && child.status == 0) << child.Describe();
        } else {
          EXPECT_FALSE(child.exited) << child.Describe();
          EXPECT_EQ(child.signal, signal);
        }
        EXPECT_EQ(ReadFile(folder / "save.sav"),
                  stopsInTheBackup ? Original : Patched(Original, {{1, 17}, {3, 51}, {5, 85}}));
        // Nothing but the project, the save and a whole backup.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
          ++entries;
          if (entry.path().filename() == "save.sav.bak") {
            EXPECT_EQ(ReadFile(entry.path()), Original);
          }
        }
        EXPECT_EQ(entries, p.backup && !stopsInTheBackup ? 3 : 2);
      }
    }
  }
}

}  // namespace
