#pragma once
// A loaded project as qmt reads it: the declared pages and flags, their
// texts as the project file's bytes (code page 932), seen in place in the
// project tables. Texts are decoded only where they are shown.
#include <cstdint>
#include <string_view>
#include <vector>

class TStringList;

struct FlagView {
  std::string_view name;
  int32_t offset = 0;
};

struct PageView {
  std::string_view name;
  std::vector<FlagView> flags;
  const TStringList* doc = nullptr;  // the document lines; none when null
};

struct ProjectView {
  std::string_view title;
  std::string_view credit;
  std::vector<PageView> pages;
};

// A flag by its 0-based page and flag numbers.
struct FlagRef {
  int page = 0;
  int flag = 0;
  friend bool operator==(const FlagRef&, const FlagRef&) = default;
  friend auto operator<=>(const FlagRef&, const FlagRef&) = default;
};
