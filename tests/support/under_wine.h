#pragma once
// Whether a test built for Windows runs under Wine, which lacks a few of
// Windows' calls: Wine 8.0 answers FSCTL_QUERY_ALLOCATED_RANGES with
// ERROR_NOT_SUPPORTED, so no file has holes that a program can find.
#ifdef _WIN32
#include <windows.h>
#endif

namespace qmt_test {

inline bool UnderWine() {
#ifdef _WIN32
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace qmt_test
