// New files on Windows: made under a name of their own beside where they
// go, then moved into place, with or without replacing.
#include "os/windows/win32.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace os {

using faults::Call;
using namespace windows;

namespace {

// Six letters or digits that another run is unlikely to choose at the
// same time; CREATE_NEW makes sure.
std::string RandomLetters() {
  static uint64_t state = 0;
  if (state == 0) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    state = static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{::GetCurrentProcessId()} << 32) ^ 0x9E3779B97F4A7C15u;
  }
  constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  for (int i = 0; i < 6; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    text += Letters[state % (sizeof Letters - 1)];
  }
  return text;
}

}  // namespace

NewFile::~NewFile() {
  Error ignored;
  file_.Close(ignored);
  std::wstring wide;
  // A run cut off by the fault tests leaves what a kill would leave.
  if (!path_.empty() && !placed_ && !faults::Crashed() && WidePath(path_, wide, ignored)) ::DeleteFileW(wide.c_str());
}

bool NewFile::Create(const std::string& folder, Error& error, const std::string& name) {
  const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  const std::string stem = folder + (IsSeparator(folder.back()) ? "" : std::string(1, separator)) +
                           (name.empty() ? ".qmt-backup." : name);
  std::string path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // As mkostemp: names are tried until one is free. A name given is the
  // caller's: one left there by a process that ended goes.
  if (!Sys(Call::Open, [&] {
        for (int tries = 0; tries < 100; ++tries) {
          path = name.empty() ? stem + RandomLetters() : stem;
          if (!name.empty() && tries == 1) {
            std::wstring old;
            Error ignored;
            if (!WidePath(path, old, ignored) || !::DeleteFileW(old.c_str())) return false;
          }
          if (!name.empty() && tries == 2) return false;
          std::wstring wide;
          Error ignored;
          if (!WidePath(path, wide, ignored)) {
            ::SetLastError(ERROR_INVALID_NAME);
            return false;
          }
          // The permissions are those that the folder gives its new files.
          handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
          if (handle != INVALID_HANDLE_VALUE) return true;
          if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
      })) {
    return SystemFailure(error);
  }
  path_ = std::move(path);
  return file_.Adopt(Value(handle), error);
}

bool NewFile::PutInPlace(const std::string& name, bool replace, Error& error) {
  if (file_.IsOpen() && !file_.Close(error)) return false;
  std::wstring from;
  std::wstring to;
  if (!WidePath(path_, from, error) || !WidePath(name, to, error)) return false;
  // Without MOVEFILE_REPLACE_EXISTING an entry already there is never
  // replaced (ERROR_ALREADY_EXISTS); the rename is on the disk when the
  // call returns.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!Sys(Call::Rename, [&] { return ::MoveFileExW(from.c_str(), to.c_str(), flags); })) return SystemFailure(error);
  placed_ = true;
  return true;
}

}  // namespace os
