// Every point where a kill or a power cut may cut a write off: each
// scenario of the write suites runs once to count the calls of the file
// layer, then once for each call, cut off just before it reaches the
// system (nothing after it reaches the system either, as after a kill).
// For a power cut, of each file's writes since its last flush some are then
// lost: none (a kill), all, or every other one. Then qmt recover runs, and
// the promise must hold:
// - qmt apply: the target is byte for byte as before, or holds all the new
//   bytes; a requested backup is complete where the target is new; older
//   backups are unchanged; nothing else is left (no journal, no temporary);
// - the window, which writes no journal: only flag offsets changed, each to
//   its flag's value; nothing else is left.
// Everything runs in this process, through the layer's fault switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files.h"
#include "os/faults.h"
#include "os/os.h"
#include "scratch_folder.h"
#include "write_scenarios.h"

namespace {

namespace fs = std::filesystem;
using os::faults::Call;
using namespace qmt_test;

// What a power cut takes of the writes since each file's last flush.
enum class Lost { None, All, EveryOther };

const char* NameOf(Lost lost) {
  switch (lost) {
    case Lost::None: return "a kill";
    case Lost::All: return "a power cut losing every unflushed write";
    default: return "a power cut losing every other unflushed write";
  }
}

// Takes back the writes that `lost` loses from each file still in `folder`.
void CutPower(const ScratchFolder& folder, Lost lost,
              const std::map<std::pair<uint64_t, uint64_t>, os::faults::Unflushed>& unflushed) {
  if (lost == Lost::None) return;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    os::PathInfo info;
    os::Error e;
    ASSERT_TRUE(os::Inspect(entry.path().string(), info, e)) << e.reason;
    const auto it = unflushed.find({info.id.volume, info.id.index});
    if (it == unflushed.end()) continue;
    std::string bytes = it->second.flushed;
    for (size_t i = 0; i < it->second.writes.size(); ++i) {
      if (lost == Lost::All || i % 2 == 1) continue;
      const os::faults::UnflushedWrite& w = it->second.writes[i];
      if (w.size >= 0) {
        bytes.resize(static_cast<size_t>(w.size), '\0');
        continue;
      }
      const size_t end = static_cast<size_t>(w.offset) + w.bytes.size();
      if (bytes.size() < end) bytes.resize(end, '\0');
      bytes.replace(static_cast<size_t>(w.offset), w.bytes.size(), w.bytes);
    }
    WriteFile(entry.path(), bytes);
  }
}

int Recover(const ScratchFolder& folder, std::string& messages) {
  RecoverOptions o;
  o.target = folder / TargetName;
  testing::internal::CaptureStderr();
  const int status = RunRecover(o);
  messages += testing::internal::GetCapturedStderr();
  return status;
}

// The promise after a cut-off run and the recovery.
void CheckPromise(const Scenario& s, const ScratchFolder& folder, const std::string& messages) {
  const std::string target = ReadFile(folder / TargetName);
  const std::string written = Patched(Original, s.writes);
  if (s.window) {
    ASSERT_EQ(target.size(), Original.size()) << messages;
    for (size_t i = 0; i < target.size(); ++i) {
      if (target[i] != Original[i]) {
        EXPECT_EQ(target[i], written[i]) << "byte " << i << ": " << messages;
      }
    }
  } else {
    EXPECT_TRUE(target == Original || target == written) << "half old, half new: " << messages;
  }
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadFile(entry.path());
    if (name == TargetName) continue;
    const auto older = s.files.find(name);
    if (name == s.backup) {
      // Complete, or the older one it was to replace; complete where the
      // target is new.
      if (target == written || older == s.files.end() || bytes != older->second) {
        EXPECT_EQ(bytes, Original) << name << " is no complete backup: " << messages;
      }
      continue;
    }
    ASSERT_NE(older, s.files.end()) << name << " was left behind: " << messages;
    EXPECT_EQ(bytes, older->second) << name << " changed: " << messages;
  }
  if (target == written && !s.backup.empty() && !s.window) {
    EXPECT_TRUE(fs::exists(folder / s.backup)) << "new bytes but no backup: " << messages;
  }
}

class CutOff : public testing::TestWithParam<Scenario> {};

TEST_P(CutOff, EveryKillAndPowerCutPointIsRecovered) {
  const Scenario& s = GetParam();
#ifdef _WIN32
  if (const auto why = NotOnWindows.find(s.name); why != NotOnWindows.end()) GTEST_SKIP() << why->second;
#endif
  std::vector<int> counts;
  {
    ScratchFolder folder("qmt-crash");
    Prepare(s, folder);
    CountFrom(s);
    std::string messages;
    const int status = s.run(folder, messages);
    counts = CountedCalls();
    os::faults::Off();
    ASSERT_EQ(status, 0) << messages;
  }
  int points = 0;
  const std::string perKind = CallsText(counts);
  for (int k = 0; k < os::faults::CallKinds; ++k) {
    const Call call = static_cast<Call>(k);
    for (int n = 1; n <= counts[k]; ++n) {
      for (const Lost lost : {Lost::None, Lost::All, Lost::EveryOther}) {
        SCOPED_TRACE(std::string(NameOf(lost)) + " at " + os::faults::Name(call) + " call " + std::to_string(n));
        ScratchFolder folder("qmt-crash");
        Prepare(s, folder);
        CountFrom(s);
        os::faults::CrashAt(call, n);
        std::string messages;
        try {
          s.run(folder, messages);
        } catch (const os::faults::Crash&) {
        }
        EXPECT_TRUE(os::faults::Crashed()) << "the run never reached the point";
        const auto unflushed = os::faults::UnflushedWrites();
        os::faults::Off();
        CutPower(folder, lost, unflushed);
        const int status = Recover(folder, messages);
        EXPECT_EQ(status, 0) << messages;
        CheckPromise(s, folder, messages);
        ++points;
      }
    }
  }
  RecordProperty("cut_off_points", points);
  RecordProperty("calls", perKind);
  std::printf("%s: %d cut-off points, 3 ways each (%s)\n", s.name, points / 3, perKind.c_str());
}

// A recovery is cut off too, at each of its calls, in each way; the next
// one still puts everything right. The apply grows the target and makes a
// backup, and is cut off after its second write of the target.
TEST(CutOffRecovery, EveryPointOfARecoveryIsRecoveredAgain) {
  const auto grow = std::find_if(Scenarios.begin(), Scenarios.end(),
                                 [](const Scenario& s) { return std::string(s.name) == "GrowWithBackup"; });
  ASSERT_NE(grow, Scenarios.end());
  const Scenario& s = *grow;
  const auto cutApply = [&](const ScratchFolder& folder) {
    Prepare(s, folder);
    os::faults::Count();
    os::faults::CrashAt(Call::Write, 4);
    std::string messages;
    EXPECT_THROW(s.run(folder, messages), os::faults::Crash);
    os::faults::Off();
  };
  std::vector<int> counts;
  {
    ScratchFolder folder("qmt-crash");
    cutApply(folder);
    os::faults::Count();
    std::string messages;
    ASSERT_EQ(Recover(folder, messages), 0) << messages;
    counts = CountedCalls();
    os::faults::Off();
  }
  int points = 0;
  for (int k = 0; k < os::faults::CallKinds; ++k) {
    for (int n = 1; n <= counts[k]; ++n) {
      for (const Lost lost : {Lost::None, Lost::All, Lost::EveryOther}) {
        const Call call = static_cast<Call>(k);
        SCOPED_TRACE(std::string(NameOf(lost)) + " at the recovery's " + os::faults::Name(call) + " call " +
                     std::to_string(n));
        ScratchFolder folder("qmt-crash");
        cutApply(folder);
        os::faults::Count();
        os::faults::CrashAt(call, n);
        std::string messages;
        try {
          Recover(folder, messages);
        } catch (const os::faults::Crash&) {
          testing::internal::GetCapturedStderr();
        }
        const auto unflushed = os::faults::UnflushedWrites();
        os::faults::Off();
        CutPower(folder, lost, unflushed);
        EXPECT_EQ(Recover(folder, messages), 0) << messages;
        CheckPromise(s, folder, messages);
        EXPECT_EQ(ReadFile(folder / TargetName), Original) << messages;
        ++points;
      }
    }
  }
  std::printf("the recovery: %d cut-off points, 3 ways each\n", points / 3);
}

INSTANTIATE_TEST_SUITE_P(Writes, CutOff, testing::ValuesIn(Scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
