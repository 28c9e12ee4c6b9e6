#pragma once
// The project and target that the fault cases of qmt apply share: pages 0
// and 1 inside an 8-byte target, page 2 far beyond its end.
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"

namespace qmt_cli_test {

inline const std::string Original = "ABCDEFGH";

inline const std::string Project = "#tab\nP0\nf1\n1\nf3\n3\n#tab\nP1\nf5\n5\n#tab\nP2\nfar\n1000000\n#end\n";
inline const std::vector<std::string> SetInside = {"--set", "0:0=0x11", "--set", "0:1=0x33", "--set", "1:0=0x55"};
inline const qmt_test::Writes WritesInside = {{1, 0x11}, {3, 0x33}, {5, 0x55}};
inline const std::vector<std::string> SetFar = {"--set", "0:0=0x11", "--set", "0:1=0x33", "--set", "2:0=0x99"};
inline const qmt_test::Writes WritesFar = {{1, 0x11}, {3, 0x33}, {1000000, 0x99}};

// Page P of 16 flags at offsets 16*P to 16*P+15, for `pages` pages.
inline std::string FlagsProject(int pages, int64_t base = 0) {
  std::string project;
  for (int p = 0; p < pages; ++p) {
    project += "#tab\nP" + std::to_string(p) + "\n";
    for (int f = 0; f < 16; ++f)
      project += "f" + std::to_string(f) + "\n" + std::to_string(base + p * 16 + f) + "\n";
  }
  return project + "#end\n";
}

}  // namespace qmt_cli_test
