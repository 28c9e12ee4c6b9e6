// Names on Windows: UTF-8 inside the program, UTF-16 for the system's
// wide-character calls.
#include "os/windows/win32.h"

#include <algorithm>
#include <cerrno>

namespace os::windows {

bool WidePath(const std::string& path, std::wstring& wide, Error& error) {
  if (path.find('\0') != std::string::npos) {
    error = {EINVAL, "the name holds a zero byte"};
    return false;
  }
  wide.clear();
  if (path.empty()) return true;
  const int size = static_cast<int>(path.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (units <= 0) {
    error = ErrorFor(EILSEQ);
    return false;
  }
  wide.resize(static_cast<size_t>(units));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), units);
  // Past MAX_PATH (less room for a name of 8.3 in a folder) only a name
  // with the \\?\ prefix is sure to work, whatever the system's long path
  // setting; the prefix needs a full path with '\' only. A short relative
  // name in a deep folder is long too: the full path decides.
  if (wide.starts_with(L"\\\\?\\")) return true;
  constexpr size_t Short = MAX_PATH - 12;
  const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(need, L'\0');
  const DWORD got = need == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) {
    error = ErrorForCode(::GetLastError());
    return false;
  }
  full.resize(got);
  if (full.size() < Short) return true;
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) {
    wide = std::move(full);
  } else if (full.starts_with(L"\\\\")) {
    wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    wide = L"\\\\?\\" + full;
  }
  return true;
}


std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int units = static_cast<int>(wide.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace os::windows

namespace os {

std::string EntryPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + (folder.find('\\') != std::string::npos ? '\\' : '/') + name;
}

}  // namespace os
