// qmt recover and the journal of qmt apply, in this process: an apply cut
// off at an exact call (the fault layer's crash) leaves its journal, which
// recover, the next apply, read and diff find.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "files.h"
#include "os/faults.h"
#include "scratch_folder.h"
#include "write_scenarios.h"

namespace {

namespace fs = std::filesystem;
using os::faults::Call;
using namespace qmt_test;

const std::string Journal = TargetName + ".qmt-journal";
// The journal is the first file written: these are the target's 2nd and
// 3rd of six writes.
constexpr int TwoOfSixWritten = 4;

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome Recover(const ScratchFolder& folder, bool dryRun = false) {
  RecoverOptions o;
  o.target = folder / TargetName;
  o.dryRun = dryRun;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Outcome run;
  run.status = RunRecover(o);
  run.out = testing::internal::GetCapturedStdout();
  std::erase(run.out, '\r');  // a text stream on Windows
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

Outcome Apply(const ScratchFolder& folder) {
  Outcome run;
  run.status = ApplyAll(folder, run.err);
  return run;
}

class CutOffApply : public testing::Test {
protected:
  void SetUp() override {
    SetStateHome(folder / "state");
    folder.Write(TargetName, Original);
    folder.Write("p.qmt", Project);
  }

  // qmt apply of AllWrites, cut off as a kill would cut it before the
  // `nth` write.
  void CutOff(int nth = TwoOfSixWritten) {
    os::faults::Count();
    os::faults::CrashAt(Call::Write, nth);
    std::string messages;
    EXPECT_THROW(ApplyAll(folder, messages), os::faults::Crash);
    os::faults::Off();
  }

  std::string Target() const { return ReadFile(folder / TargetName); }

  ScratchFolder folder{"qmt-recover"};
  const std::string half = Patched(Original, {AllWrites[0], AllWrites[1]});
};

TEST_F(CutOffApply, RecoverPutsTheOldBytesBackOnce) {
  CutOff();
  ASSERT_EQ(Target(), half);
  ASSERT_TRUE(fs::exists(folder / Journal));

  ReadOptions read;
  read.project = folder / "p.qmt";
  read.target = folder / TargetName;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunRead(read), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("half old, half new; 'qmt recover' puts"), std::string::npos);

  const Outcome dry = Recover(folder, true);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "1 65 -> 49\n3 66 -> 51\n");
  EXPECT_NE(dry.err.find("would put back 2 bytes of an apply begun "), std::string::npos) << dry.err;
  EXPECT_EQ(Target(), half);

  const Outcome run = Recover(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("put back 2 bytes of an apply begun "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("UTC that was cut off; its journal is removed"), std::string::npos) << run.err;
  EXPECT_EQ(Target(), Original);
  EXPECT_FALSE(fs::exists(folder / Journal));

  const Outcome again = Recover(folder);
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("nothing to recover"), std::string::npos) << again.err;
}

TEST_F(CutOffApply, TheNextApplyRecoversFirst) {
  CutOff();
  const Outcome run = Apply(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("put back 2 bytes of an apply begun "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; now the apply"), std::string::npos) << run.err;
  EXPECT_EQ(Target(), Patched(Original, AllWrites));
  EXPECT_FALSE(fs::exists(folder / Journal));
}

// A journal that is not whole, or not ours, is refused, and so is every
// apply until the user sees to it: nothing is written, both files stay.
TEST_F(CutOffApply, DamagedJournalsAreLeftAlone) {
  const struct {
    const char* name;
    std::string (*damage)(std::string);
    const char* reason;
  } cases[] = {
      {"a byte changed", [](std::string j) { j[j.find("\n1 49 65\n") + 3] = '7'; return j; }, "checksum does not hold"},
      {"cut short", [](std::string j) { return j.substr(0, j.size() / 2); }, "the journal is damaged"},
      {"empty", [](std::string) { return std::string(); }, "not a journal of qmt"},
      {"another program's", [](std::string) { return std::string("#!/bin/sh\n"); }, "not a journal of qmt"},
  };
  CutOff();
  const std::string journal = ReadFile(folder / Journal);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string damaged = c.damage(journal);
    folder.Write(Journal, damaged);
    for (const Outcome& run : {Recover(folder), Apply(folder)}) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("it is left as it is, nothing was written"), std::string::npos) << run.err;
      EXPECT_EQ(Target(), half);
      EXPECT_EQ(ReadFile(folder / Journal), damaged);
    }
  }
}

TEST_F(CutOffApply, AJournalOfAnotherFileIsRefused) {
  CutOff();
  // The same name, another file: the save was replaced since.
  fs::rename(folder / TargetName, folder / "old.sav");
  folder.Write(TargetName, Original);
  const Outcome run = Recover(folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the journal of another file, not of "), std::string::npos) << run.err;
  EXPECT_EQ(Target(), Original);
  EXPECT_EQ(ReadFile(folder / "old.sav"), half);
  EXPECT_TRUE(fs::exists(folder / Journal));
}

// Where the window or another program wrote a planned offset since, the
// old bytes would undo its work: refused, naming the offsets.
TEST_F(CutOffApply, AStaleJournalNeverUndoesLaterWork) {
  CutOff();
  const std::string later = Patched(half, {{5, 'Z'}, {11, 'Y'}});
  folder.Write(TargetName, later);
  const std::string journal = ReadFile(folder / Journal);
  for (const Outcome& run : {Recover(folder), Recover(folder, true), Apply(folder)}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("offsets 5 (0x5), 11 (0xb) hold bytes that the apply begun "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing was put back, it and its journal "), std::string::npos) << run.err;
    EXPECT_EQ(Target(), later);
    EXPECT_EQ(ReadFile(folder / Journal), journal);
  }
}

// While an apply holds its journal, neither recover nor another apply acts
// on it: they stop at once, and the apply at work finishes.
TEST_F(CutOffApply, AJournalHeldByALiveApplyIsNotTouched) {
  Outcome recover;
  Outcome apply;
  os::faults::Count();
  // Between the target's first and second write.
  os::faults::Before(Call::Write, 3, [&] {
    recover = Recover(folder);
    apply = Apply(folder);
  });
  // Its messages are not caught: the others' are, and catching nests not.
  ApplyOptions o;
  o.project = folder / "p.qmt";
  o.target = folder / TargetName;
  for (const auto& [offset, value] : AllWrites) {
    o.sets.push_back((offset < 7 ? "0:" : "1:") + std::to_string((offset - 1) / 2 % 3) + "=" + std::to_string(value));
  }
  EXPECT_EQ(RunApply(o), 0);
  os::faults::Off();
  for (const Outcome& run : {recover, apply}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("another qmt is at work on it (its journal is held); nothing was done"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(Target(), Patched(Original, AllWrites));
  EXPECT_FALSE(fs::exists(folder / Journal));
}

// Where the target's folder takes no new file, the journal goes to the
// state folder, and recover finds it there.
TEST_F(CutOffApply, TheStateFolderTakesTheJournalWhereTheFolderTakesNone) {
  // The journal's file is the last one opened before the first hold.
  int journalOpen = 0;
  {
    ScratchFolder probe("qmt-recover");
    probe.Write(TargetName, Original);
    probe.Write("p.qmt", Project);
    os::faults::Count();
    os::faults::Before(Call::Lock, 1, [&] { journalOpen = os::faults::Calls(Call::Open); });
    std::string messages;
    ASSERT_EQ(ApplyAll(probe, messages), 0) << messages;
    os::faults::Off();
  }
  ASSERT_GT(journalOpen, 0);
  os::faults::Count();
  os::faults::Fail(Call::Open, journalOpen, EROFS);
  os::faults::CrashAt(Call::Write, TwoOfSixWritten);
  std::string messages;
  EXPECT_THROW(ApplyAll(folder, messages), os::faults::Crash);
  os::faults::Off();
  ASSERT_EQ(Target(), half);
  EXPECT_FALSE(fs::exists(folder / Journal));
  int journals = 0;
  for (const auto& entry : fs::directory_iterator(folder / "state/qmt")) {
    EXPECT_TRUE(entry.path().filename().string().starts_with(TargetName + ".")) << entry.path();
    EXPECT_TRUE(entry.path().filename().string().ends_with(".qmt-journal")) << entry.path();
    ++journals;
  }
  EXPECT_EQ(journals, 1);

  const Outcome run = Recover(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Target(), Original);
  EXPECT_TRUE(fs::is_empty(folder / "state/qmt"));
}

}  // namespace
