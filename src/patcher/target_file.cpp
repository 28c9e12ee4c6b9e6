#include "patcher/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

std::FILE* OpenTargetForUpdate(const std::string& path) {
  // A zero byte would silently cut the path short and name another file.
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb+");
  if (file == nullptr) return nullptr;
  // Root may open a file that nobody may write; such a file is read-only
  // for us as well.
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || (st.st_mode & 0222) == 0) {
    std::fclose(file);
    errno = EACCES;
    return nullptr;
  }
  return file;
}

bool TakeClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open.
    if (::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd) return false;
  }
  return true;
}
