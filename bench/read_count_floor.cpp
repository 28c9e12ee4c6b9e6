// The floor that "qmt check" is held to: reads a file whole into fresh
// memory and counts its lines (LF), nothing else, and prints the count.
//   read_count_floor FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
  const size_t size = static_cast<size_t>(st.st_size);
  char* bytes = static_cast<char*>(std::malloc(size + 1));
  if (!bytes) return 1;
  size_t used = 0;
  while (used < size) {
    const ssize_t n = ::read(fd, bytes + used, size - used);
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  size_t lines = 0;
  for (const char* p = bytes; const void* hit = std::memchr(p, '\n', used - static_cast<size_t>(p - bytes));) {
    ++lines;
    p = static_cast<const char*>(hit) + 1;
  }
  std::printf("%zu\n", lines);
  std::free(bytes);
  return 0;
}
