#include "write_scenarios.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "cli/commands.h"
#include "fake_window.h"
#include "patcher/patcher.h"
#include "project/tables.h"

namespace qmt_test {

namespace fs = std::filesystem;
using os::faults::Call;

const std::string Original = "0123456789abcdef";
const std::string TargetName = "save.sav";

// Two pages of three flags inside the target.
const std::string Project = "#tab\nP0\na\n1\nb\n3\nc\n5\n#tab\nP1\nd\n7\ne\n9\nf\n11\n#end\n";
const std::vector<std::string> SetAll = {"0:0=0x41", "0:1=0x42", "0:2=0x43", "1:0=0x44", "1:1=0x45", "1:2=0x46"};
const Writes AllWrites = {{1, 0x41}, {3, 0x42}, {5, 0x43}, {7, 0x44}, {9, 0x45}, {11, 0x46}};
// Two flags inside, two past the end of the target.
const std::string GrowProject = "#tab\nP\na\n1\nb\n20\nc\n3\nd\n30\n#end\n";

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// qmt apply with `options` (PROJECT and TARGET filled in), its standard
// error kept.
std::function<int(const ScratchFolder&, std::string&)> Apply(ApplyOptions options) {
  return [options](const ScratchFolder& folder, std::string& messages) {
    ApplyOptions o = options;
    o.project = folder / "p.qmt";
    o.target = folder / TargetName;
    if (o.withValues) o.valuesFile = folder / o.valuesFile;
    testing::internal::CaptureStderr();
    int status = 0;
    try {
      status = RunApply(o);
    } catch (const os::faults::Crash&) {
      messages = testing::internal::GetCapturedStderr();
      throw;
    }
    messages = testing::internal::GetCapturedStderr();
    return status;
  };
}

ApplyOptions SetOptions(BackupControl backup = BackupControl::None) {
  ApplyOptions o;
  o.sets = SetAll;
  o.backup = backup;
  o.suffix = ".bak";
  return o;
}

// The window's tables: the project's two pages with the values of
// AllWrites; page 0, flag 1 selected.
std::function<int(const ScratchFolder&, std::string&)> Window(void (*command)()) {
  return [command](const ScratchFolder& folder, std::string& messages) {
    ClearFlagValues();
    FreePageLists();
    CreatePageLists();
    for (size_t i = 0; i < AllWrites.size(); ++i) {
      const int page = i < 3 ? 0 : 1;
      if (i % 3 == 0) PageNames->Add("page");
      const int flag = FlagNames[page]->Add("flag");
      FlagOffsets[page][flag] = AllWrites[i].first;
      FlagValues[page][flag] = AllWrites[i].second;
    }
    FakeWindow window{0, 1};
    window.path = folder / TargetName;
    SetPatcherWindow(&window);
    try {
      command();
    } catch (const os::faults::Crash&) {
      CloseTargetFile();  // as the end of a killed process closes it
      SetPatcherWindow(nullptr);
      throw;
    }
    SetPatcherWindow(nullptr);
    for (const std::string& e : window.errors) messages += e + "\n";
    return window.errors.empty() ? 0 : 1;
  };
}

ApplyOptions GrowOptions() {
  ApplyOptions o;
  o.all = true;
  o.grow = true;
  o.sets = {"0:0=0x61", "0:1=0x62", "0:2=0x63", "0:3=0x64"};
  o.backup = BackupControl::Simple;
  o.suffix = ".bak";
  return o;
}

ApplyOptions ValuesOptions() {
  ApplyOptions o;
  o.withValues = true;
  o.valuesFile = "v.txt";
  return o;
}

const std::string Older = "an older backup";

const std::vector<Scenario> Scenarios = {
    {"Apply", {{"p.qmt", Project}}, AllWrites, "", Apply(SetOptions())},
    {"NumberedBackupBesideAnOlderOne",
     {{"p.qmt", Project}, {TargetName + ".~1~", Older}},
     AllWrites,
     TargetName + ".~2~",
     Apply(SetOptions(BackupControl::Numbered))},
    // A file system that makes no files without a name: the backup (and
    // the journal) are written under a temporary name and renamed into place.
    {"NumberedBackupWithoutUnnamedFiles",
     {{"p.qmt", Project}, {TargetName + ".~1~", Older}},
     AllWrites,
     TargetName + ".~2~",
     Apply(SetOptions(BackupControl::Numbered)),
     false,
     {{Call::Unnamed, 1, EOPNOTSUPP, true}}},
    // The same without the rename that refuses to replace either: the
    // backup is linked into place instead.
    {"NumberedBackupByLink",
     {{"p.qmt", Project}, {TargetName + ".~1~", Older}},
     AllWrites,
     TargetName + ".~2~",
     Apply(SetOptions(BackupControl::Numbered)),
     false,
     {{Call::Unnamed, 1, EOPNOTSUPP, true}, {Call::Rename, 1, EINVAL}}},
    {"SimpleBackupReplacingAnOlderOne",
     {{"p.qmt", Project}, {TargetName + ".bak", Older}},
     AllWrites,
     TargetName + ".bak",
     Apply(SetOptions(BackupControl::Simple))},
    {"SimpleBackupWithoutUnnamedFiles",
     {{"p.qmt", Project}, {TargetName + ".bak", Older}},
     AllWrites,
     TargetName + ".bak",
     Apply(SetOptions(BackupControl::Simple)),
     false,
     {{Call::Unnamed, 1, EOPNOTSUPP, true}}},
    {"GrowWithBackup",
     {{"p.qmt", GrowProject}},
     {{1, 0x61}, {20, 0x62}, {3, 0x63}, {30, 0x64}},
     TargetName + ".bak",
     Apply(GrowOptions())},
    {"ValuesFile", {{"p.qmt", Project}, {"v.txt", "0:0=0x41\n# two\n1:2=70\n"}}, {{1, 0x41}, {11, 0x46}}, "",
     Apply(ValuesOptions())},
    {"WindowSelectedFlag", {}, {{3, 0x42}}, "", Window(WriteSelectedFlagCommand), true},
    {"WindowSelectedPage", {}, {{1, 0x41}, {3, 0x42}, {5, 0x43}}, "", Window(WriteSelectedPageCommand), true},
    {"WindowAllPages", {}, AllWrites, "", Window(WriteAllPagesCommand), true},
};


// The scenarios that cannot hold on Windows, and why.
const std::map<std::string, std::string> NotOnWindows = {
    {"NumberedBackupByLink", "Windows' rename never replaces unless asked, so no backup is linked into place"},
    {"NumberedBackupWithoutUnnamedFiles", "every new file has a name on Windows: the scenario above"},
    {"SimpleBackupWithoutUnnamedFiles", "every new file has a name on Windows: the scenario above"},
};

// Sets the scenario's files up in a fresh folder.
void SetStateHome(const std::string& path) {
#ifdef _WIN32
  _putenv_s("LOCALAPPDATA", path.c_str());
#else
  ::setenv("XDG_STATE_HOME", path.c_str(), 1);
#endif
}

void Prepare(const Scenario& s, const ScratchFolder& folder) {
  // Journals only beside the target: a failed write of one is then
  // reported, and the user's own state folder is never touched.
#ifdef _WIN32
  SetStateHome("");  // no %LOCALAPPDATA% at all
#else
  SetStateHome("/dev/null");
#endif
  folder.Write(TargetName, Original);
  for (const auto& [name, bytes] : s.files) folder.Write(name, bytes);
  fs::permissions(folder / TargetName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
}

void CountFrom(const Scenario& s) {
  os::faults::Count();
  for (const Rule& r : s.system) os::faults::Fail(r.call, r.nth, r.error, r.later);
}

std::vector<int> CountedCalls() {
  std::vector<int> counts(os::faults::CallKinds);
  for (int k = 0; k < os::faults::CallKinds; ++k) counts[k] = os::faults::Calls(static_cast<os::faults::Call>(k));
  return counts;
}

std::string CallsText(const std::vector<int>& counts) {
  std::string text;
  for (size_t k = 0; k < counts.size(); ++k) {
    if (counts[k] == 0) continue;
    text += std::string(text.empty() ? "" : ", ") + os::faults::Name(static_cast<os::faults::Call>(k)) + " " +
            std::to_string(counts[k]);
  }
  return text;
}

int ApplyAll(const ScratchFolder& folder, std::string& messages, BackupControl backup, bool dryRun) {
  ApplyOptions o = SetOptions(backup);
  o.dryRun = dryRun;
  return Apply(o)(folder, messages);
}

}  // namespace qmt_test
