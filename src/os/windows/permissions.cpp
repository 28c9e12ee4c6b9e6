// Who may do what with a file, on Windows: what can be copied from one open
// file to another is its attributes (read-only, hidden, system, archive,
// not indexed). The owner and the access control list are not copied: a
// new file has those that its folder gives its new files.
#include "os/windows/win32.h"

namespace os {

using faults::Call;
using namespace windows;

bool File::CopyPermissionsFrom(const File& from, Error& error) {
  BY_HANDLE_FILE_INFORMATION source{};
  if (!Sys(Call::Status, [&] { return ::GetFileInformationByHandle(Handle(from.handle_), &source); })) {
    return SystemFailure(error);
  }
  constexpr DWORD Copied = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = source.dwFileAttributes & Copied;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return Sys(Call::Attributes, [&] {
           return ::SetFileInformationByHandle(Handle(handle_), FileBasicInfo, &basic, sizeof basic);
         }) ||
         SystemFailure(error);
}

}  // namespace os
