#pragma once
// A string list's entries as strings, for comparing them in tests.
#include <string>
#include <vector>

#include "text/string_list.h"

inline std::vector<std::string> AllLines(const TStringList& list) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Line(i));
  return out;
}
