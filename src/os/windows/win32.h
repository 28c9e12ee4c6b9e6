#pragma once
// What the Windows implementation's files share: names in UTF-16 for the
// wide-character calls, and Windows' error codes in <cerrno>'s terms.
#include <windows.h>

#include <string>
#include <string_view>

#include "os/faults.h"
#include "os/os.h"

namespace os::windows {

// True, with `error` set, when the fault tests want this call to fail.
bool Failed(faults::Call call, Error& error);
// The error for a Windows error code.
Error ErrorForCode(DWORD code);
// Sets `error` from GetLastError(); false.
bool SystemFailure(Error& error);

// `path` (UTF-8) in UTF-16, made absolute and given the \\?\ prefix where
// it is too long for the calls without it. False for a name with a zero
// byte or bytes that are no UTF-8.
bool WidePath(const std::string& path, std::wstring& wide, Error& error);
std::string Utf8(std::wstring_view wide);

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info);
// What an open handle is: its kind, and for a file on a disk its size,
// identity and read-only attribute.
bool Describe(HANDLE handle, FileInfo& info, Error& error);

}  // namespace os::windows
