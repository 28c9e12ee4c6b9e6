#include "app/windows/arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace {
std::string Utf8(const wchar_t* wide) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

// Argument 0 is the program's own module path, as the system reports it,
// not the first word of the command line.
std::string ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return Utf8(path.c_str());
    }
    path.resize(path.size() * 2);
  }
}
}  // namespace

WindowsArguments::WindowsArguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  words_.push_back(ModulePath());
  for (int i = 1; wide && i < count; ++i) words_.push_back(Utf8(wide[i]));
  if (wide) ::LocalFree(wide);
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}
