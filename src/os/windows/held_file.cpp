// Held files on Windows: a lock on the whole file (LockFileEx), which the
// system lets go with the handle, also when the process is killed. Windows
// has no file without a name: a new one is made under its spare name and
// moved to its own once complete, never replacing.
#include "os/windows/win32.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>

namespace os {

using faults::Call;
using namespace windows;

namespace {

// Others may read, and remove or rename (our own removal and rename go
// through names), but not write.
constexpr DWORD HeldSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

// Holds `handle` without waiting: 1 held, 0 held by another, -1 failed.
int Hold(HANDLE handle) {
  OVERLAPPED whole{};
  if (Sys(Call::Lock, [&] {
        return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                            &whole) != 0;
      })) {
    return 1;
  }
  return LastCode() == ERROR_LOCK_VIOLATION || LastCode() == ERROR_IO_PENDING ? 0 : -1;
}

bool Delete(const std::string& path, Error& error) {
  std::wstring wide;
  if (!WidePath(path, wide, error)) return false;
  if (Sys(Call::Remove, [&] { return ::DeleteFileW(wide.c_str()) != 0; })) return true;
  return LastError().number == ENOENT || SystemFailure(error);
}

}  // namespace

HeldFile::~HeldFile() {
  Error ignored;
  file_.Close(ignored);
  std::wstring wide;
  // A run cut off by the fault tests leaves what a kill would leave.
  if (!spare_.empty() && !faults::Crashed() && WidePath(spare_, wide, ignored)) ::DeleteFileW(wide.c_str());
}

bool HeldFile::Create(const std::string&, const std::string& spare, Error& error) {
  std::wstring wide;
  if (!WidePath(spare, wide, error)) return false;
  for (int tries = 0; tries < 2; ++tries) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (Sys(Call::Open, [&] {
          handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, HeldSharing, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
          return handle != INVALID_HANDLE_VALUE;
        })) {
      spare_ = spare;
      if (!file_.Adopt(Value(handle), error)) return false;
      const int held = Hold(handle);
      if (held == 1) return true;
      if (held < 0) return SystemFailure(error);
      // Another process took it for one left behind: it is theirs now.
      spare_.clear();
      error = ErrorFor(EBUSY);
      return false;
    }
    if (LastError().number != EEXIST) return SystemFailure(error);
    // Left there by a process that ended, unless one holds it.
    HeldFile old;
    Found found;
    if (!old.Open(spare, found, error)) return false;
    if (found == Found::Busy) {
      error = ErrorFor(EBUSY);
      return false;
    }
    if (found == Found::Held && !old.Remove(error)) return false;
  }
  error = ErrorFor(EBUSY);
  return false;
}

bool HeldFile::Name(const std::string& name, Error& error) {
  std::wstring from;
  std::wstring to;
  if (!WidePath(spare_, from, error) || !WidePath(name, to, error)) return false;
  // Never replacing; on the disk when the call returns, so no folder is
  // flushed as on Linux.
  if (!Sys(Call::Link, [&] { return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0; })) {
    return SystemFailure(error);
  }
  spare_.clear();
  path_ = name;
  return true;
}

bool HeldFile::Open(const std::string& path, Found& found, Error& error) {
  found = Found::Nothing;
  std::wstring wide;
  if (!WidePath(path, wide, error)) return false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!Sys(Call::Open, [&] {
        handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, HeldSharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    const Error e = LastError();
    if (e.number == ENOENT) return true;
    // Its holder lets nobody else write it.
    if (e.number == EBUSY) {
      found = Found::Busy;
      return true;
    }
    error = e;
    return false;
  }
  File file;
  if (!file.Adopt(Value(handle), error)) return false;
  const int held = Hold(handle);
  if (held < 0) return SystemFailure(error);
  if (held == 0) {
    found = Found::Busy;
    return true;
  }
  file_ = std::move(file);
  path_ = path;
  found = Found::Held;
  return true;
}

bool HeldFile::Remove(Error& error) {
  // Gone with the last handle, which is ours; Windows keeps no folder to
  // flush.
  return Delete(path_, error);
}

bool RemoveFile(const std::string& path, Error& error) { return Delete(path, error); }

bool MakeFolders(const std::string& path, Error& error) {
  const auto [parent, name] = SplitPath(path);
  if (name.empty() || parent == path) return true;
  std::wstring wide;
  if (!WidePath(path, wide, error)) return false;
  const auto make = [&] {
    return Sys(Call::Open, [&] { return ::CreateDirectoryW(wide.c_str(), nullptr) != 0; }) ||
           LastError().number == EEXIST;
  };
  if (make()) return true;
  if (LastError().number != ENOENT) return SystemFailure(error);
  return MakeFolders(parent, error) && (make() || SystemFailure(error));
}

std::string StateFolder() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0') return {};
  return Utf8(local) + "\\qmt";
}

}  // namespace os
