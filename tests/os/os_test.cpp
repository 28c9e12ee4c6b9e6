// The file layer's promises, the same for every implementation: the words
// of its reasons, how a path splits, what an open refuses and why, offsets
// past 4 GiB, holes, identity, a new file put in place with or without
// replacing, and names that are not ASCII or longer than MAX_PATH. Built
// for Linux and for Windows (run under Wine there); the parts that only
// one of them has say so.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "os/faults.h"
#include "os/os.h"
#include "scratch_folder.h"
#include "under_wine.h"

#ifdef _WIN32
#include <windows.h>

#include "os/windows/win32.h"
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using qmt_test::ScratchFolder;

// ------------------------------------------------------------- reasons

// The GNU C library's words, wherever the program runs.
TEST(Reasons, AreTheGnuCLibrarysWords) {
  const std::pair<int, std::string> cases[] = {
      {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"}, {EISDIR, "Is a directory"},
      {EEXIST, "File exists"}, {ENOSPC, "No space left on device"}, {EPIPE, "Broken pipe"},
      {ENOMEM, "Cannot allocate memory"}, {EBUSY, "Device or resource busy"}, {EINVAL, "Invalid argument"},
      {EIO, "Input/output error"}, {ENOTDIR, "Not a directory"}, {EFBIG, "File too large"},
      {ESPIPE, "Illegal seek"}, {EROFS, "Read-only file system"}, {ENAMETOOLONG, "File name too long"},
      {EPERM, "Operation not permitted"}, {EMFILE, "Too many open files"}, {EXDEV, "Invalid cross-device link"},
      {EILSEQ, "Invalid or incomplete multibyte or wide character"}, {ENOTEMPTY, "Directory not empty"},
  };
  for (const auto& [number, words] : cases) {
    EXPECT_EQ(os::ReasonFor(number), words) << number;
    EXPECT_EQ(os::ErrorFor(number).number, number);
    EXPECT_EQ(os::ErrorFor(number).reason, words);
  }
}

// ---------------------------------------------------------------- paths

TEST(SplitPath, GivesTheFolderAndTheLastName) {
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"t.sav", {".", "t.sav"}},
      {"saves/t.sav", {"saves", "t.sav"}},
      {"/t.sav", {"/", "t.sav"}},
      {"a/b/", {"a/b", ""}},
      {"./セーブ.sav", {".", "セーブ.sav"}},
#ifdef _WIN32
      // '\' separates as '/' does; a drive, a share or a prefix is kept
      // whole, with the separator that makes it a root.
      {"saves\\t.sav", {"saves", "t.sav"}},
      {"a/b\\t.sav", {"a/b", "t.sav"}},
      {"C:\\t.sav", {"C:\\", "t.sav"}},
      {"C:/saves/t.sav", {"C:/saves", "t.sav"}},
      {"C:t.sav", {"C:.", "t.sav"}},  // in the current folder of drive C
      {"\\t.sav", {"\\", "t.sav"}},
      {"\\\\server\\share\\t.sav", {"\\\\server\\share\\", "t.sav"}},
      {"\\\\server\\share\\saves\\t.sav", {"\\\\server\\share\\saves", "t.sav"}},
      {"\\\\?\\C:\\t.sav", {"\\\\?\\C:\\", "t.sav"}},
      {"\\\\?\\UNC\\server\\share\\t.sav", {"\\\\?\\UNC\\server\\share\\", "t.sav"}},
#else
      {"saves\\t.sav", {".", "saves\\t.sav"}},  // '\' is a byte of the name
#endif
  };
  for (const auto& [path, split] : cases) EXPECT_EQ(os::SplitPath(path), split) << path;
}

// ---------------------------------------------------------------- files

class Files : public testing::Test {
protected:
  ScratchFolder folder_{"qmt-os-test"};
  std::string Path(const std::string& name) const { return folder_ / name; }
};

TEST_F(Files, OpeningRefusesWithTheReasonAsLinuxGivesIt) {
  folder_.Write("read-only.sav", "AB");
  fs::permissions(Path("read-only.sav"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  fs::create_directory(Path("folder"));
  struct Case {
    std::string name;
    bool update;  // OpenForUpdate, else OpenRegularForReading
    std::string reason;
  };
  const Case cases[] = {
      {"missing.sav", true, "No such file or directory"},
      {"missing.sav", false, "No such file or directory"},
      {"folder", true, "Is a directory"},
      {"folder", false, "Is a directory"},
      // nobody may write it: refused also for root and for Windows'
      // administrators
      {"read-only.sav", true, "Permission denied"},
      {"no-folder/t.sav", false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    os::File file;
    os::Error error;
    const bool opened = c.update ? file.OpenForUpdate(Path(c.name), error) : file.OpenRegularForReading(Path(c.name), error);
    EXPECT_FALSE(opened) << c.name;
    EXPECT_EQ(error.reason, c.reason) << c.name << (c.update ? " for update" : " for reading");
    EXPECT_FALSE(file.IsOpen());
  }
  os::File file;
  os::Error error;
  ASSERT_TRUE(file.OpenRegularForReading(Path("read-only.sav"), error)) << error.reason;
  EXPECT_TRUE(file.Info().readOnly);
  fs::permissions(Path("read-only.sav"), fs::perms::owner_write, fs::perm_options::add);
}

// Offsets past 4 GiB, and the holes before them, which the copy of a
// backup skips (Linux and Windows on NTFS tell where they are; Wine does
// not).
TEST_F(Files, WritesPastFourGibibytesLeaveAHoleBefore) {
  folder_.Write("big.sav", "ABCD");
  constexpr int64_t Far = (int64_t{5} << 30) + 3;
  os::File file;
  os::Error error;
  ASSERT_TRUE(file.OpenForUpdate(Path("big.sav"), error)) << error.reason;
  ASSERT_TRUE(file.WriteAt(Far, "Z", 1, error)) << error.reason;
  char byte = 0;
  size_t got = 0;
  ASSERT_TRUE(file.ReadAt(Far, &byte, 1, got, error)) << error.reason;
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(byte, 'Z');
  ASSERT_TRUE(file.ReadAt(Far + 1, &byte, 1, got, error)) << error.reason;
  EXPECT_EQ(got, 0u) << "past the end";

  int64_t start = -1;
  int64_t stop = -1;
  ASSERT_TRUE(file.NextData(0, Far + 1, start, stop, error)) << error.reason;
  EXPECT_EQ(start, 0);
  if (qmt_test::UnderWine()) {
    EXPECT_EQ(stop, Far + 1) << "where no holes are known, all is data";
  } else {
    // The data: the 4 bytes at the start and the block of the last one;
    // nothing in between, and nothing where the asked range ends first.
    EXPECT_GE(stop, 4);
    EXPECT_LT(stop, int64_t{1} << 30) << "no hole was left";
    ASSERT_TRUE(file.NextData(stop, Far + 1, start, stop, error)) << error.reason;
    EXPECT_GT(start, int64_t{4} << 30);
    EXPECT_LE(start, Far);
    EXPECT_EQ(stop, Far + 1);
    EXPECT_FALSE(file.NextData(int64_t{1} << 30, int64_t{2} << 30, start, stop, error)) << "only a hole there";
    EXPECT_EQ(error.reason, "");
  }

  ASSERT_TRUE(file.SetSize(2, error)) << error.reason;
  ASSERT_TRUE(file.Flush(error)) << error.reason;
  ASSERT_TRUE(file.Close(error)) << error.reason;
  EXPECT_EQ(fs::file_size(Path("big.sav")), 2u);
}

TEST_F(Files, TwoNamesOfOneFileHaveOneIdentity) {
  folder_.Write("a.sav", "A");
  folder_.Write("b.sav", "A");
  fs::create_hard_link(Path("a.sav"), Path("link.sav"));
  os::PathInfo a;
  os::PathInfo b;
  os::PathInfo link;
  os::PathInfo missing;
  os::Error error;
  ASSERT_TRUE(os::Inspect(Path("a.sav"), a, error)) << error.reason;
  ASSERT_TRUE(os::Inspect(Path("b.sav"), b, error)) << error.reason;
  ASSERT_TRUE(os::Inspect(Path("link.sav"), link, error)) << error.reason;
  ASSERT_TRUE(os::Inspect(Path("missing.sav"), missing, error)) << error.reason;
  EXPECT_TRUE(a.exists);
  EXPECT_EQ(a.kind, os::Kind::Regular);
  EXPECT_EQ(a.id, link.id);
  EXPECT_NE(a.id, b.id);
  EXPECT_FALSE(missing.exists);
  os::File open;
  ASSERT_TRUE(open.OpenForUpdate(Path("link.sav"), error)) << error.reason;
  EXPECT_EQ(open.Info().id, a.id);
  os::PathInfo here;
  ASSERT_TRUE(os::Inspect(folder_.Path(), here, error)) << error.reason;
  EXPECT_EQ(here.kind, os::Kind::Folder);
}

// The rename without replacing leaves an entry that is there alone, and
// the new file stays for another name; a new file never put in place
// leaves nothing behind. Every name is an entry of the folder opened once.
TEST_F(Files, NewFileIsPutInPlaceWithOrWithoutReplacing) {
  folder_.Write("taken", "old");
  fs::create_directory(Path("sub"));
  os::Error error;
  os::Folder folder;
  ASSERT_TRUE(folder.Open(folder_.Path(), error)) << error.reason;
  EXPECT_EQ(folder.Path(), folder_.Path());
  {
    os::NewFile dropped;
    ASSERT_TRUE(dropped.Create(folder, "", error)) << error.reason;
    ASSERT_TRUE(dropped.Contents().WriteAt(0, "x", 1, error)) << error.reason;
  }
  os::NewFile file;
  ASSERT_TRUE(file.Create(folder, "", error)) << error.reason;
  ASSERT_TRUE(file.Contents().WriteAt(0, "new", 3, error)) << error.reason;
  ASSERT_TRUE(file.Contents().Flush(error)) << error.reason;
  EXPECT_FALSE(file.PutInPlace("taken", false, error));
  EXPECT_EQ(error.number, EEXIST);
  EXPECT_EQ(error.reason, "File exists");
  ASSERT_TRUE(file.PutInPlace("free", false, error)) << error.reason;
  EXPECT_FALSE(file.Named());

  os::NewFile replacing;
  ASSERT_TRUE(replacing.Create(folder, "", error)) << error.reason;
  ASSERT_TRUE(replacing.Contents().WriteAt(0, "newer", 5, error)) << error.reason;
  ASSERT_TRUE(replacing.PutInPlace("taken", true, error)) << error.reason;

  std::set<std::string> names;
  ASSERT_TRUE(folder.ForEachEntry([&](std::string_view name) { names.emplace(name); }, error)) << error.reason;
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "free", "sub", "taken"}));
  os::File read;
  char bytes[8] = {};
  size_t got = 0;
  ASSERT_TRUE(read.OpenRegularForReading(Path("taken"), error)) << error.reason;
  ASSERT_TRUE(read.ReadAt(0, bytes, sizeof bytes, got, error)) << error.reason;
  EXPECT_EQ(std::string(bytes, got), "newer");
  EXPECT_TRUE(folder.MayReplace("taken", error)) << error.reason;
  EXPECT_TRUE(folder.MayReplace("nothing", error)) << error.reason;
  EXPECT_FALSE(folder.MayReplace("sub", error));
  EXPECT_EQ(error.reason, "Is a directory");
  EXPECT_TRUE(folder.MayChange(error)) << error.reason;
  EXPECT_TRUE(folder.MayCreate("", error)) << error.reason;
  EXPECT_FALSE(folder.MayCreate("taken", error));
  EXPECT_EQ(error.reason, "File exists");
}

// Where a new file needs a name until it is in place (on Windows, or on a
// file system without files that have no name), it takes the one given,
// so that a journal written before can name it; dropped, it leaves nothing.
// A given name already taken is never replaced.
TEST_F(Files, NewFileTakesTheTemporaryNameGiven) {
  folder_.Write("old.bak", "old");
  os::Error error;
  os::Folder folder;
  ASSERT_TRUE(folder.Open(folder_.Path(), error)) << error.reason;
  for (const bool unnamedFiles : {true, false}) {
    SCOPED_TRACE(unnamedFiles ? "files without a name where the system has them" : "no files without a name");
    if (!unnamedFiles) os::faults::Fail(os::faults::Call::Unnamed, 1, EOPNOTSUPP, true);
    {
      os::NewFile dropped;
      ASSERT_TRUE(dropped.Create(folder, "backup.tmp", error)) << error.reason;
      if (dropped.Named()) {
        EXPECT_EQ(dropped.Name(), "backup.tmp");
        EXPECT_TRUE(fs::exists(Path("backup.tmp")));
      }
#ifndef _WIN32
      EXPECT_EQ(dropped.Named(), !unnamedFiles);
#endif
    }
    EXPECT_FALSE(fs::exists(Path("backup.tmp")));
    os::NewFile file;
    ASSERT_TRUE(file.Create(folder, "backup.tmp", error)) << error.reason;
    ASSERT_TRUE(file.Contents().WriteAt(0, "new", 3, error)) << error.reason;
    ASSERT_TRUE(file.PutInPlace("old.bak", true, error)) << error.reason;
    EXPECT_FALSE(file.Named());
    EXPECT_EQ(qmt_test::ReadFile(Path("old.bak")), "new");
    EXPECT_FALSE(fs::exists(Path("backup.tmp")));
    os::faults::Off();
    folder_.Write("old.bak", "old");
  }
  folder_.Write("backup.tmp", "someone's");
  os::faults::Fail(os::faults::Call::Unnamed, 1, EOPNOTSUPP, true);
  os::NewFile refused;
  EXPECT_FALSE(refused.Create(folder, "backup.tmp", error));
  EXPECT_EQ(error.reason, "File exists");
  os::faults::Off();
  EXPECT_EQ(qmt_test::ReadFile(Path("backup.tmp")), "someone's");
}

#ifndef _WIN32
// An append-only folder (chattr +a) takes new entries but lets none go: a
// file without a name can still be linked in, but a temporary with a name
// could never be removed, so where the file system makes no files without
// a name, the layer says no before it makes one.
TEST_F(Files, AppendOnlyFolderTakesNoNamedTemporary) {
  const auto setAppendOnly = [&](bool on) {
    const int fd = ::open(folder_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  };
  if (!setAppendOnly(true)) GTEST_SKIP() << "chattr +a is refused here (FS_IOC_SETFLAGS)";
  os::Error error;
  os::Folder folder;
  const bool opened = folder.Open(folder_.Path(), error);
  const bool unnamed = folder.MayCreate("", error);
  os::faults::Fail(os::faults::Call::Unnamed, 1, EOPNOTSUPP, true);
  os::Error named;
  const bool namedAllowed = folder.MayCreate("", named);
  os::faults::Off();
  setAppendOnly(false);
  ASSERT_TRUE(opened) << error.reason;
  EXPECT_TRUE(unnamed) << error.reason;
  EXPECT_FALSE(namedAllowed);
  EXPECT_EQ(named.reason, "Operation not permitted");
}
#endif

// Names in UTF-8, one of them longer than Windows' MAX_PATH (260) with
// its folder, go through every call and come back as they went in.
TEST_F(Files, NamesComeBackAsTheyWentIn) {
  const std::string names[] = {"セーブ データ ｾｰﾌﾞ 1.sav", std::string(250, 'n') + ".sav", "😀"};
  os::Error error;
  os::Folder folder;
  ASSERT_TRUE(folder.Open(folder_.Path(), error)) << error.reason;
  for (const std::string& name : names) {
    os::NewFile file;
    ASSERT_TRUE(file.Create(folder, "", error)) << error.reason;
    ASSERT_TRUE(file.Contents().WriteAt(0, name.data(), name.size(), error)) << error.reason;
    ASSERT_TRUE(file.PutInPlace(name, false, error)) << name << ": " << error.reason;
  }
  std::set<std::string> found;
  ASSERT_TRUE(folder.ForEachEntry([&](std::string_view name) { found.emplace(name); }, error)) << error.reason;
  for (const std::string& name : names) {
    EXPECT_TRUE(found.contains(name)) << name;
    os::File file;
    ASSERT_TRUE(file.OpenForUpdate(Path(name), error)) << name << ": " << error.reason;
    EXPECT_EQ(file.Info().size, static_cast<int64_t>(name.size()));
    os::PathInfo info;
    ASSERT_TRUE(os::Inspect(Path(name), info, error)) << error.reason;
    EXPECT_EQ(info.id, file.Info().id);
  }
  EXPECT_GT(Path(names[1]).size(), 260u);
}

// ---------------------------------------------------------------- faults

// Every call counts under its kind as often in one implementation as in
// the other, so that a fault test failing the n-th call of a kind fails
// the same step wherever it runs; only a new file differs, which Linux
// makes without a name and links into place, and Windows names and renames.
TEST_F(Files, EveryCallCountsUnderItsKindAlike) {
  using os::faults::Call;
  folder_.Write("t.sav", "ABCD");
  os::File file;
  os::Folder folder;
  os::NewFile fresh;
#ifdef _WIN32
  const std::map<Call, int> create = {{Call::Open, 1}, {Call::Status, 1}};
  const std::map<Call, int> put = {{Call::Close, 1}, {Call::Rename, 1}};
  const std::map<Call, int> mayCreate = {};
#else
  const std::map<Call, int> create = {{Call::Unnamed, 1}, {Call::Status, 1}};
  const std::map<Call, int> put = {{Call::Link, 1}, {Call::Close, 1}};
  const std::map<Call, int> mayCreate = {{Call::Unnamed, 1}};
#endif
  os::Error error;
  int64_t start = 0;
  int64_t stop = 0;
  char byte = 0;
  size_t got = 0;
  struct Case {
    const char* what;
    std::function<bool()> call;
    std::map<Call, int> counts;
  };
  const Case cases[] = {
      {"OpenForUpdate", [&] { return file.OpenForUpdate(Path("t.sav"), error); }, {{Call::Open, 1}, {Call::Status, 1}}},
      {"ReadAt", [&] { return file.ReadAt(0, &byte, 1, got, error); }, {{Call::Read, 1}}},
      {"WriteAt", [&] { return file.WriteAt(0, "x", 1, error); }, {{Call::Write, 1}}},
      {"SetSize", [&] { return file.SetSize(3, error); }, {{Call::Write, 1}}},
      {"NextData", [&] { return file.NextData(0, 3, start, stop, error); }, {{Call::Read, 1}}},
      {"Flush", [&] { return file.Flush(error); }, {{Call::Flush, 1}}},
      {"Close", [&] { return file.Close(error); }, {{Call::Close, 1}}},
      {"OpenRegularForReading", [&] { return file.OpenRegularForReading(Path("t.sav"), error); },
       {{Call::Open, 1}, {Call::Status, 1}}},
      {"Inspect", [&] {
         os::PathInfo info;
         return os::Inspect(Path("t.sav"), info, error);
       }, {{Call::Status, 1}}},
      {"Folder::Open", [&] { return folder.Open(folder_.Path(), error); }, {{Call::Open, 1}}},
      {"Folder::Inspect", [&] {
         os::PathInfo info;
         return folder.Inspect("t.sav", info, error);
       }, {{Call::Status, 1}}},
      // ".", ".." and t.sav, and the end of the list
      {"Folder::ForEachEntry", [&] { return folder.ForEachEntry([](std::string_view) {}, error); },
       {{Call::Open, 1}, {Call::FolderRead, 4}}},
      {"Folder::MayChange", [&] { return folder.MayChange(error); }, {{Call::Status, 1}}},
      // the entry, and its folder (for the sticky bit on Linux)
      {"Folder::MayReplace", [&] { return folder.MayReplace("t.sav", error); }, {{Call::Status, 2}}},
      {"Folder::MayCreate", [&] { return folder.MayCreate("", error); }, mayCreate},
      {"Folder::Sync", [&] {
         folder.Sync();
         return true;
       }, {{Call::Flush, 1}}},
      {"NewFile::Create", [&] { return fresh.Create(folder, "", error); }, create},
      {"NewFile::PutInPlace", [&] { return fresh.PutInPlace("u.sav", false, error); }, put},
  };
  for (const Case& c : cases) {
    os::faults::Count();
    EXPECT_TRUE(c.call()) << c.what << ": " << error.reason;
    for (int kind = 0; kind < os::faults::CallKinds; ++kind) {
      const Call call = static_cast<Call>(kind);
      const auto expected = c.counts.find(call);
      EXPECT_EQ(os::faults::Calls(call), expected == c.counts.end() ? 0 : expected->second)
          << c.what << ": " << os::faults::Name(call);
    }
  }
  os::faults::Off();
}

// A failure asked for comes back with its reason in the same words, and
// leaves things as a real one would: the new file stays for another try.
TEST_F(Files, InjectedFailuresComeBackAsTheSystemWouldGiveThem) {
  using os::faults::Call;
  folder_.Write("t.sav", "ABCD");
  os::Error error;
  os::File file;
  ASSERT_TRUE(file.OpenForUpdate(Path("t.sav"), error)) << error.reason;
  os::faults::Fail(Call::Write, 1, ENOSPC);
  EXPECT_FALSE(file.WriteAt(0, "x", 1, error));
  EXPECT_EQ(error.reason, "No space left on device");
  folder_.Write("u.sav", "old");
  os::Folder folder;
  ASSERT_TRUE(folder.Open(folder_.Path(), error)) << error.reason;
  os::NewFile fresh;
  ASSERT_TRUE(fresh.Create(folder, "", error)) << error.reason;
  os::faults::Fail(Call::Rename, 1, EXDEV);
  EXPECT_FALSE(fresh.PutInPlace("u.sav", true, error));
  EXPECT_EQ(error.reason, "Invalid cross-device link");
  os::faults::Off();
  EXPECT_TRUE(fresh.PutInPlace("u.sav", true, error)) << error.reason;
  EXPECT_EQ(qmt_test::ReadFile(Path("u.sav")), "");
  ASSERT_TRUE(file.Close(error)) << error.reason;
  EXPECT_EQ(qmt_test::ReadFile(Path("t.sav")), "ABCD");
}

#ifdef _WIN32
// ------------------------------------------------------ Windows' own

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

// A file that another program holds open without sharing it is told
// apart from one we may not open; one we hold for update lets readers in,
// but no second writer.
TEST_F(Files, AFileInUseIsToldApart) {
  folder_.Write("held.sav", "AB");
  const HANDLE held = ::CreateFileW(Wide(Path("held.sav")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  os::File file;
  os::Error error;
  EXPECT_FALSE(file.OpenForUpdate(Path("held.sav"), error));
  EXPECT_EQ(error.number, EBUSY);
  EXPECT_EQ(error.reason, "the file is in use by another program");
  EXPECT_FALSE(file.OpenRegularForReading(Path("held.sav"), error));
  EXPECT_EQ(error.reason, "the file is in use by another program");
  ::CloseHandle(held);

  os::File writer;
  ASSERT_TRUE(writer.OpenForUpdate(Path("held.sav"), error)) << error.reason;
  os::File reader;
  EXPECT_TRUE(reader.OpenRegularForReading(Path("held.sav"), error)) << error.reason;
  os::File second;
  EXPECT_FALSE(second.OpenForUpdate(Path("held.sav"), error));
  EXPECT_EQ(error.reason, "the file is in use by another program");
}

// A part of the file locked by another program (LockFileEx) has words of
// its own, as the README and qmt(1) quote them. Wine does not refuse a
// write into a locked part, so under it the words are checked on the code
// alone.
TEST(WindowsReasons, ALockedPartIsToldApart) {
  const os::Error error = os::windows::ErrorForCode(ERROR_LOCK_VIOLATION);
  EXPECT_EQ(error.number, EBUSY);
  EXPECT_EQ(error.reason, "a part of the file is locked by another program");
}

// '\' and '/' mixed, the long-path prefix \\?\, and the null device.
TEST_F(Files, WindowsPathFormsOpen) {
  folder_.Write("t.sav", "AB");
  std::string backslashed = Path("t.sav");
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  wchar_t full[MAX_PATH];
  ASSERT_GT(::GetFullPathNameW(Wide(backslashed).c_str(), MAX_PATH, full, nullptr), 0u);
  char narrow[4 * MAX_PATH];
  ASSERT_GT(::WideCharToMultiByte(CP_UTF8, 0, full, -1, narrow, sizeof narrow, nullptr, nullptr), 0);
  const std::string prefixed = std::string("\\\\?\\") + narrow;
  os::Error error;
  os::PathInfo first;
  ASSERT_TRUE(os::Inspect(Path("t.sav"), first, error)) << error.reason;
  for (const std::string& path : {backslashed, prefixed}) {
    os::File file;
    ASSERT_TRUE(file.OpenForUpdate(path, error)) << path << ": " << error.reason;
    EXPECT_EQ(file.Info().id, first.id) << path;
  }
  os::File nul;
  ASSERT_TRUE(nul.OpenForUpdate("NUL", error)) << error.reason;
  EXPECT_EQ(nul.Info().kind, os::Kind::Device);
  EXPECT_FALSE(nul.OpenRegularForReading("NUL", error));
  EXPECT_EQ(error.reason, "not a regular file");
}
#endif

}  // namespace
