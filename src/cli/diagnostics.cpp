#include "cli/diagnostics.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/shown_text.h"

void PrintError(const std::string& line) {
  std::string out = line;
  for (char& c : out) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

int UsageError(const std::string& message) {
  PrintError("qmt: " + message);
  PrintError("Try 'qmt --help' for more information.");
  return ExitUsage;
}

std::string FileProblem(const std::string& path) {
  if (path.find('\0') != std::string::npos) return "the name holds a zero byte";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct statfs fs {};
  const bool special = ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
  ::close(fd);
  return special ? "a file of unknown size" : std::strerror(EIO);
}

std::string CannotOpenMessage(const std::string& path, const std::string& reason) {
  return "cannot open " + QuotedPath(path) + ": " + reason;
}
