// Paths and folders on Windows. Both '\' and '/' separate names; a path
// may begin with a drive ("C:\", or "C:" for that drive's current
// folder), a share ("\\server\share\") or a device or long-path prefix
// ("\\?\C:\", "\\?\UNC\server\share\", "\\.\").
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <utility>

#include "os/windows/win32.h"

namespace os {

using faults::Call;
using namespace windows;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

namespace {

// The length of the part of `path` that names no folder of its own: the
// drive, share or prefix with the separator after it; 0 for none.
size_t RootLength(std::string_view path) {
  const auto drive = [&](size_t at) {
    return path.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(path[at])) && path[at + 1] == ':';
  };
  // Past one name and the separator after it, from `at`.
  const auto pastName = [&](size_t at) {
    while (at < path.size() && !IsSeparator(path[at])) ++at;
    return at < path.size() ? at + 1 : at;
  };
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t at = 2;
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSeparator(path[3])) {
      at = 4;
      if (drive(at)) return path.size() > at + 2 && IsSeparator(path[at + 2]) ? at + 3 : at + 2;
      if (path.size() >= at + 4 && _strnicmp(path.data() + at, "UNC", 3) == 0 && IsSeparator(path[at + 3])) {
        at += 4;
      } else {
        return pastName(at);  // a device, as \\.\pipe\ is
      }
    }
    return pastName(pastName(at));  // server and share
  }
  if (drive(0)) return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t root = RootLength(path);
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos && separator >= root) return {path.substr(0, separator), path.substr(separator + 1)};
  if (root == 0) return {".", path};
  // "C:name": the name in the current folder of drive C.
  const std::string folder = path.substr(0, root);
  return {IsSeparator(folder.back()) ? folder : folder + ".", path.substr(root)};
}

bool Inspect(const std::string& path, PathInfo& info, Error& error) {
  info = PathInfo{};
  std::wstring wide;
  if (!WidePath(path, wide, error)) return false;
  FileInfo file;
  // Through links; a folder opens with FILE_FLAG_BACKUP_SEMANTICS.
  if (!Sys(Call::Status, [&] {
        const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                            ShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        const bool described = Describe(handle, file);
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        ::SetLastError(code);
        return described;
      })) {
    // Nothing there, or a dangling link: nothing that a rename would meet.
    return LastError().number == ENOENT || SystemFailure(error);
  }
  info.exists = true;
  info.kind = file.kind;
  info.id = file.id;
  return true;
}

Folder::Folder() : handle_(Value(INVALID_HANDLE_VALUE)) {}

Folder::~Folder() {
  if (Handle(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(Handle(handle_));
}

bool Folder::Open(const std::string& path, Error& error) {
  std::wstring wide;
  if (!WidePath(path, wide, error)) return false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Held without letting it be renamed or removed, so that every name
  // taken below stays in this folder until we are done.
  if (!Sys(Call::Open, [&] {
        handle = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    return SystemFailure(error);
  }
  if (Handle(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(Handle(handle_));
  handle_ = Value(handle);
  path_ = path;
  return true;
}

bool Folder::Inspect(const std::string& name, PathInfo& info, Error& error) const {
  return os::Inspect(EntryPath(path_, name), info, error);
}

bool Folder::ForEachEntry(const std::function<void(std::string_view)>& entry, Error& error) const {
  std::wstring wide;
  if (!WidePath(path_, wide, error)) return false;
  if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  wide += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = INVALID_HANDLE_VALUE;
  // A drive's root may hold no entry at all, not even "." and "..".
  if (!Sys(Call::Open, [&] {
        search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
        return search != INVALID_HANDLE_VALUE || ::GetLastError() == ERROR_FILE_NOT_FOUND;
      })) {
    return SystemFailure(error);
  }
  const std::unique_ptr<void, BOOL (*)(HANDLE)> closing(search == INVALID_HANDLE_VALUE ? nullptr : search,
                                                         ::FindClose);
  // The next entry: the one that FindFirstFileExW gave, then FindNextFileW's.
  bool first = true;
  for (;;) {
    bool got = false;
    if (!Sys(Call::FolderRead, [&] {
          if (std::exchange(first, false)) {
            got = closing != nullptr;
            return true;
          }
          got = ::FindNextFileW(search, &found) != 0;
          return got || ::GetLastError() == ERROR_NO_MORE_FILES;
        })) {
      return SystemFailure(error);
    }
    if (!got) return true;
    entry(Utf8(found.cFileName));
  }
}

bool Folder::MayChange(Error& error) const {
  std::wstring wide;
  if (!WidePath(path_, wide, error)) return false;
  // What the folder's access control list lets us do: add a file. (The
  // read-only attribute of a folder forbids nothing.)
  return Sys(Call::Status, [&] {
           const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_ADD_FILE,
                                               ShareAll, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
           return handle != INVALID_HANDLE_VALUE && ::CloseHandle(handle);
         }) ||
         SystemFailure(error);
}

bool Folder::MayReplace(const std::string& name, Error& error) const {
  std::wstring wide;
  if (!WidePath(EntryPath(path_, name), wide, error)) return false;
  // The entry itself: a rename replaces a link, not what it leads to.
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (!Sys(Call::Status, [&] {
        attributes = ::GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
      })) {
    return LastError().number == ENOENT || SystemFailure(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = ErrorFor(EISDIR);
    return false;
  }
  // Windows' rename does not replace a file with the read-only attribute
  // (Wine's does): refused alike, before anything is written.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = ErrorFor(EACCES);
    return false;
  }
  // What the rename will need: the right to remove the entry, which
  // another program that holds it open without sharing that denies (as
  // Linux looks at the folder for its sticky bit).
  return Sys(Call::Status, [&] {
           const HANDLE handle = ::CreateFileW(wide.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
           return handle != INVALID_HANDLE_VALUE && ::CloseHandle(handle);
         }) ||
         SystemFailure(error);
}

bool Folder::MayCreate(const std::string& temporaryName, Error& error) const {
  // Every new file has a name here; one that was given must be free.
  if (temporaryName.empty()) return true;
  PathInfo there;
  if (!Inspect(temporaryName, there, error)) return false;
  if (!there.exists) return true;
  error = ErrorFor(EEXIST);
  return false;
}

void Folder::Sync() const {
  // Windows keeps no folder to flush: the rename was made with
  // MOVEFILE_WRITE_THROUGH, on the disk when it returned.
  Sys(Call::Flush, [] { return true; });
}

bool SameName(std::string_view a, std::string_view b) {
  // As NTFS compares names: each UTF-16 unit through the system's table of
  // capitals.
  const auto wide = [](std::string_view text) {
    std::wstring units(text.size(), L'\0');
    units.resize(static_cast<size_t>(std::max(
        0, ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), units.data(),
                                 static_cast<int>(units.size())))));
    return units;
  };
  const std::wstring wa = wide(a);
  const std::wstring wb = wide(b);
  return ::CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace os
