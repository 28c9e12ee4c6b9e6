#pragma once
// The floor of a load: reads a file whole into fresh memory and counts its
// lines (LF), nothing else. Returns the count, or -1 when the file cannot be
// read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace bench {

inline long ReadAndCountLines(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return -1;
  char* bytes = nullptr;
  if (::fstat(fd, &st) != 0 || (bytes = static_cast<char*>(std::malloc(static_cast<size_t>(st.st_size) + 1))) == nullptr) {
    ::close(fd);
    return -1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  size_t used = 0;
  while (used < size) {
    const ssize_t n = ::read(fd, bytes + used, size - used);
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  long lines = 0;
  for (const char* p = bytes; const void* hit = std::memchr(p, '\n', used - static_cast<size_t>(p - bytes));) {
    ++lines;
    p = static_cast<const char*>(hit) + 1;
  }
  std::free(bytes);
  return lines;
}

}  // namespace bench
