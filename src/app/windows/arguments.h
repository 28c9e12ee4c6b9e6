#pragma once
// The command line of a Windows program in UTF-8, the form every path takes
// inside this program: the C library's argv is in the ANSI code page, which
// loses every character outside it where the manifest's UTF-8 code page is
// not honoured (Windows before 10 version 1903).
#include <string>
#include <vector>

class WindowsArguments {
public:
  WindowsArguments();
  int Count() const { return static_cast<int>(pointers_.size()) - 1; }
  char** Vector() { return pointers_.data(); }

private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;  // into words_, then a null pointer
};
