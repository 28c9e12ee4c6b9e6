// The floor that "qmt check" is held to: reads a file whole into fresh
// memory and counts its lines, nothing else, and prints the count.
//   read_count_floor FILE
#include <cstdio>

#include "bench/read_count.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long lines = bench::ReadAndCountLines(argv[1]);
  if (lines < 0) return 1;
  std::printf("%ld\n", lines);
  return 0;
}
