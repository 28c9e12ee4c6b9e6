// Writes the project of document lines that bench_cli measures qmt check and
// qmt show on, for measurements outside it (bench/side_by_side):
//   make_doc_project FILE MIB
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fputs("usage: make_doc_project FILE MIB\n", stderr);
    return 2;
  }
  bench::WriteFile(argv[1], bench::MakeDocProject(static_cast<size_t>(std::atoi(argv[2])) << 20, "\n"));
  return 0;
}
