#pragma once
// What the Windows implementation's files share: names in UTF-16 for the
// wide-character calls, and Windows' error codes in <cerrno>'s terms.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "os/faults.h"
#include "os/os.h"

namespace os::windows {

// A handle as File keeps it, and back.
inline HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
inline intptr_t Value(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

// Writers and those that rename or remove are let in beside a reader, as
// on Linux.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The error number that the fault tests gave the last call of Sys, or 0.
inline int injectedError = 0;

// Makes the system call `f` of kind `call` (true when it succeeds, its
// error then in GetLastError()), or fails as it would where the fault
// tests ask for it: LastError() then gives their error.
template <class F>
bool Sys(faults::Call call, F f) {
  injectedError = faults::Injected(call);
  return injectedError == 0 && f();
}

// The error for a Windows error code.
Error ErrorForCode(DWORD code);
// The error of the last call that failed: the fault tests' or the
// system's.
Error LastError();
// The system's error code of the last call that failed; 0 where the
// fault tests made it fail.
DWORD LastCode();
// Sets `error` from LastError(); false.
bool SystemFailure(Error& error);

// `path` (UTF-8) in UTF-16, made absolute and given the \\?\ prefix where
// it is too long for the calls without it. False for a name with a zero
// byte or bytes that are no UTF-8.
bool WidePath(const std::string& path, std::wstring& wide, Error& error);
std::string Utf8(std::wstring_view wide);

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info);
// What an open handle is: its kind, and for a file on a disk its size,
// identity and read-only attribute. False with the error in
// GetLastError().
bool Describe(HANDLE handle, FileInfo& info);

}  // namespace os::windows
