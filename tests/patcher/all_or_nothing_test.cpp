// Every failure point of a write: each run of a scenario is made once to
// count the calls of the file layer, kind by kind, then once more for each
// of those calls, failing it alone. After every run the promise must hold:
// - qmt apply: status 0 means the target holds the new bytes and a
//   requested backup the old target; any other status means the target is
//   byte for byte as before;
// - the window: a failure is reported, and only flag offsets changed (the
//   window never reads the target, so it cannot put bytes back);
// - older backups are unchanged, and no file is left but a complete backup,
//   never more readable than the target.
// Everything runs in this process, through the layer's fault switch.
#include <sys/stat.h>
#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#else
#include <sys/xattr.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "os/faults.h"
#include "scratch_folder.h"
#include "write_scenarios.h"

namespace {

namespace fs = std::filesystem;
using os::faults::Call;
using qmt_test::ScratchFolder;
using namespace qmt_test;

// The error each kind of call fails with.
int ErrorOf(Call call) {
  switch (call) {
    case Call::Open: return EACCES;
    case Call::Write: return ENOSPC;
    case Call::Attributes: return EPERM;
    default: return EIO;
  }
}

// Checks the promise after one run; `failed` tells which kind of call was
// made to fail, if any.
void CheckPromise(const Scenario& s, const ScratchFolder& folder, int status, const std::string& messages,
                  std::optional<Call> failed) {
  const std::string target = ReadFile(folder / TargetName);
  const std::string written = Patched(Original, s.writes);
  if (status == 0) {
    EXPECT_EQ(target, written) << messages;
  } else if (s.window) {
    // Only flag offsets changed, each to its flag's value; never longer.
    ASSERT_EQ(target.size(), Original.size()) << messages;
    for (size_t i = 0; i < target.size(); ++i) {
      if (target[i] != Original[i]) {
        EXPECT_EQ(target[i], written[i]) << "byte " << i << ": " << messages;
      }
    }
  } else {
    EXPECT_EQ(target, Original) << messages;
  }
  if (failed && s.window) {
    EXPECT_NE(status, 0) << "a failure went unreported";
  }
  // A write or a flush of the target that failed may have left nothing
  // wrong to see, but must be reported (with a backup, the flush of its
  // folder may fail and be let go).
  if (failed == Call::Write || (failed == Call::Flush && s.backup.empty())) {
    EXPECT_NE(status, 0) << "a failed write or flush went unreported";
  }
  // A list of backups cut short could hide the one that the next number
  // would replace.
  if (failed == Call::FolderRead) {
    EXPECT_NE(status, 0) << "a failed folder read was taken for its end";
  }
  if (status != 0) {
    EXPECT_NE(messages, "") << "a failure went unreported";
  }

  struct stat targetStatus {};
  ASSERT_EQ(::stat((folder / TargetName).c_str(), &targetStatus), 0);
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadFile(entry.path().string());
    if (name == TargetName) continue;
    if (name == s.backup) {
      // A complete backup, or the older one it was to replace.
      const auto older = s.files.find(name);
      if (status == 0 || older == s.files.end() || bytes != older->second) {
        EXPECT_EQ(bytes, Original) << name << " is no complete backup: " << messages;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().string().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777 & ~targetStatus.st_mode, 0u) << name << " is more open than the target";
      }
      continue;
    }
    const auto before = s.files.find(name);
    ASSERT_NE(before, s.files.end()) << name << " was left behind: " << messages;
    EXPECT_EQ(bytes, before->second) << name << " changed: " << messages;
  }
  if (status == 0 && !s.backup.empty()) {
    EXPECT_TRUE(fs::exists(folder / s.backup)) << "no backup: " << messages;
  }
}

class AllOrNothing : public testing::TestWithParam<Scenario> {};

TEST_P(AllOrNothing, EveryFailurePointKeepsThePromise) {
  const Scenario& s = GetParam();
#ifdef _WIN32
  if (const auto why = NotOnWindows.find(s.name); why != NotOnWindows.end()) GTEST_SKIP() << why->second;
#endif
  std::vector<int> counts;
  {
    ScratchFolder folder("qmt-faults");
    Prepare(s, folder);
    CountFrom(s);
    std::string messages;
    const int status = s.run(folder, messages);
    counts = CountedCalls();
    os::faults::Off();
    ASSERT_EQ(status, 0) << messages;
    CheckPromise(s, folder, status, messages, std::nullopt);
  }
  int points = 0;
  const std::string perKind = CallsText(counts);
  for (int k = 0; k < os::faults::CallKinds; ++k) {
    const Call call = static_cast<Call>(k);
    for (int n = 1; n <= counts[k]; ++n) {
      SCOPED_TRACE(std::string(os::faults::Name(call)) + " call " + std::to_string(n) + " fails");
      ScratchFolder folder("qmt-faults");
      Prepare(s, folder);
      CountFrom(s);
      os::faults::Fail(call, n, ErrorOf(call));
      std::string messages;
      const int status = s.run(folder, messages);
      os::faults::Off();
      CheckPromise(s, folder, status, messages, call);
      ++points;
    }
  }
  RecordProperty("failure_points", points);
  RecordProperty("calls", perKind);
  std::printf("%s: %d failure points (%s)\n", s.name, points, perKind.c_str());
}

INSTANTIATE_TEST_SUITE_P(Writes, AllOrNothing, testing::ValuesIn(Scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Two numbered backups at once: both find no backup and choose ~1~, and
// the other one puts its ~1~ in place first, just before ours (ours is
// complete and flushed then). Ours must not replace it, but take the next
// number.
TEST(NumberedBackupRace, TheSecondTakesTheNextNumber) {
  ScratchFolder folder("qmt-faults");
  folder.Write(TargetName, Original);
  folder.Write("p.qmt", Project);
  const std::string theirs = "the other run's backup";
  os::faults::Count();
  os::faults::Before(Call::Flush, 1, [&] { folder.Write(TargetName + ".~1~", theirs); });
  std::string messages;
  const int status = ApplyAll(folder, messages, BackupControl::Numbered);
  os::faults::Off();
  EXPECT_EQ(status, 0) << messages;
  EXPECT_EQ(ReadFile(folder / (TargetName + ".~1~")), theirs);
  EXPECT_EQ(ReadFile(folder / (TargetName + ".~2~")), Original);
  EXPECT_EQ(ReadFile(folder / TargetName), Patched(Original, AllWrites));
}

// The target's folder renamed while a backup is made, just before each call
// of the run in turn: every step after the folder's first look works in
// the folder it opened, so the backup lands beside the target in the moved
// folder, whole, or the run fails with nothing left, in neither folder.
// (It used to leave its temporary in the moved folder, and name a file
// that did not exist.)
TEST(FolderMovedMidBackup, EveryStepStaysInTheFolderItOpened) {
  for (const Scenario& s : Scenarios) {
    if (s.backup.empty() || !s.system.empty()) continue;
    SCOPED_TRACE(s.name);
    std::vector<int> counts;
    {
      ScratchFolder folder("qmt-faults");
      Prepare(s, folder);
      os::faults::Count();
      std::string messages;
      ASSERT_EQ(s.run(folder, messages), 0) << messages;
      counts = CountedCalls();
      os::faults::Off();
    }
    for (int k = 0; k < os::faults::CallKinds; ++k) {
      const Call call = static_cast<Call>(k);
      for (int n = 1; n <= counts[k]; ++n) {
        SCOPED_TRACE(std::string("moved before ") + os::faults::Name(call) + " call " + std::to_string(n));
        ScratchFolder outer("qmt-moved");
        ScratchFolder folder("d", outer.Path());
        Prepare(s, folder);
        const std::string moved = outer / "moved";
        bool wasMoved = false;
        os::faults::Count();
        os::faults::Before(call, n, [&] {
          std::error_code ec;
          fs::rename(folder.Path(), moved, ec);
          wasMoved = !ec;  // Windows refuses to move a folder that is held open
        });
        std::string messages;
        const int status = s.run(folder, messages);
        os::faults::Off();
        if (wasMoved) fs::rename(moved, folder.Path());
        CheckPromise(s, folder, status, messages, std::nullopt);
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(outer.Path())) {
          EXPECT_EQ(entry.path().string(), folder.Path()) << "left behind: " << messages;
          ++entries;
        }
        EXPECT_EQ(entries, 1u);
      }
    }
  }
}

#ifdef _WIN32
// An old simple backup that another program holds open without letting it
// be removed cannot be replaced: the dry run tries what the apply will
// need, and both refuse alike, with nothing changed (the dry run used to
// say yes).
TEST(HeldOldBackup, TheDryRunRefusesAsTheApplyDoes) {
  ScratchFolder folder("qmt-faults");
  const Scenario& s = *std::find_if(std::begin(Scenarios), std::end(Scenarios), [](const Scenario& c) {
    return std::string(c.name) == "SimpleBackupReplacingAnOlderOne";
  });
  Prepare(s, folder);
  const std::wstring old = fs::path(folder / (TargetName + ".bak")).wstring();
  const HANDLE held = ::CreateFileW(old.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string said[2];
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "apply");
    std::string& messages = said[dryRun ? 0 : 1];
    EXPECT_EQ(ApplyAll(folder, messages, BackupControl::Simple, dryRun), 1) << messages;
    EXPECT_NE(messages.find("the file is in use by another program; the backup failed, nothing was written"),
              std::string::npos)
        << messages;
  }
  ::CloseHandle(held);
  EXPECT_EQ(said[0], said[1]);
  CheckPromise(s, folder, 1, said[1], std::nullopt);
  EXPECT_EQ(ReadFile(folder / (TargetName + ".bak")), Older);
}
#endif

#ifndef _WIN32  // Windows copies no access control list (README, "Windows")
constexpr uint32_t Undefined = 0xFFFFFFFF;

// An access control list in the system's form, from its entries (tag,
// permissions, user or group).
std::string Acl(std::initializer_list<std::array<uint32_t, 3>> entries) {
  std::string acl;
  const auto add = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  add(2, 4);  // version
  for (const auto& e : entries) {
    add(e[0], 2);
    add(e[1], 2);
    add(e[2], 4);
  }
  return acl;
}

// The owner may read and write, the user nobody nothing, everyone else read.
std::string AclDenyingNobody() {
  return Acl({{0x01, 6, Undefined}, {0x02, 0, 65534}, {0x04, 4, Undefined}, {0x10, 4, Undefined}, {0x20, 4, Undefined}});
}

const char* const AclName = "system.posix_acl_access";

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}

// The backup keeps the target's access control list and attributes, so that
// a user whom the target shuts out cannot read the old bytes either; where
// they cannot be copied, only the owner may read the backup.
TEST(BackupPermissions, AccessControlListAndAttributesComeAlong) {
  ScratchFolder folder("qmt-faults");
  const std::string target = folder.Write(TargetName, Original);
  folder.Write("p.qmt", Project);
  const std::string acl = AclDenyingNobody();
  if (::setxattr(target.c_str(), AclName, acl.data(), acl.size(), 0) != 0 ||
      ::setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no access control lists or user attributes here: " << std::strerror(errno);
  }
  std::string messages;
  ASSERT_EQ(ApplyAll(folder, messages, BackupControl::Simple), 0) << messages;
  const std::string backup = folder / (TargetName + ".bak");
  EXPECT_EQ(ReadFile(backup), Original);
  EXPECT_EQ(Attribute(backup, AclName), acl);
  EXPECT_EQ(Attribute(backup, "user.note"), "kept");

  // The owner, the permission bits and the list of attributes come before
  // each attribute; fail each attribute's copy in turn.
  for (int nth = 4; nth <= 5; ++nth) {
    SCOPED_TRACE("attribute call " + std::to_string(nth) + " fails");
    ::unlink(backup.c_str());
    os::faults::Count();
    os::faults::Fail(Call::Attributes, nth, EPERM);
    ASSERT_EQ(ApplyAll(folder, messages, BackupControl::Simple), 0) << messages;
    os::faults::Off();
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "a backup more open than its target";
  }
}

// A folder whose default access control list lets the user nobody do
// everything gives every new file in it an access control list that lets
// nobody in. The backup of a save without one must end with exactly the
// save's permissions: nothing inherited (a 0660 save used to back up to a
// copy that nobody could read and rewrite), with or without a file that has
// no name until it is in place.
TEST(BackupPermissions, NothingInheritedFromTheFolder) {
  for (const Scenario& s : Scenarios) {
    if (s.backup.empty()) continue;
    SCOPED_TRACE(s.name);
    ScratchFolder folder("qmt-faults");
    const std::string open = Acl({{0x01, 7, Undefined}, {0x02, 7, 65534}, {0x04, 7, Undefined},
                                  {0x10, 7, Undefined}, {0x20, 0, Undefined}});
    if (::setxattr(folder.Path().c_str(), "system.posix_acl_default", open.data(), open.size(), 0) != 0) {
      GTEST_SKIP() << "no default access control lists here: " << std::strerror(errno);
    }
    Prepare(s, folder);
    const std::string target = folder / TargetName;
    ASSERT_EQ(::removexattr(target.c_str(), AclName), 0) << "the save itself inherited no list";
    ASSERT_EQ(::chmod(target.c_str(), 0660), 0);
    os::faults::Count();
    for (const Rule& r : s.system) os::faults::Fail(r.call, r.nth, r.error, r.later);
    std::string messages;
    const int status = s.run(folder, messages);
    os::faults::Off();
    ASSERT_EQ(status, 0) << messages;
    const std::string backup = folder / s.backup;
    EXPECT_EQ(ReadFile(backup), Original);
    EXPECT_EQ(Attribute(backup, AclName), "<none>");
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
  }
}
#endif

}  // namespace
