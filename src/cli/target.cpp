/*
 * Opens the target once and keeps its descriptor, status and open error in a Target, which reads
 * and writes single bytes by offset with pread and pwrite. Both opens end in Adopt, which refuses
 * a file the command cannot work on and closes it again. Close serves both a stream from
 * OpenTargetForUpdate and a plain descriptor, and the destructor calls it.
 */
#include "cli/target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "patcher/target_file.h"

Target::~Target() {
  std::string ignored;
  Close(ignored);
}

bool Target::Adopt(int fd, bool forReading) {
  fd_ = fd;
  if (::fstat(fd_, &status_) != 0) {
    openError_ = std::strerror(errno);
  } else if (S_ISDIR(status_.st_mode)) {
    openError_ = std::strerror(EISDIR);
  } else if (!forReading && ::lseek(fd_, 0, SEEK_CUR) < 0) {
    openError_ = std::strerror(errno);
  } else if (forReading && !S_ISREG(status_.st_mode)) {
    openError_ = "not a regular file";
  } else if (char byte; forReading && status_.st_size == 0 && ::pread(fd_, &byte, 1, 0) != 0) {
    openError_ = "a file of unknown size";
  } else {
    return true;
  }
  std::string ignored;
  Close(ignored);
  return false;
}

bool Target::OpenForUpdate(const std::string& path) {
  stream_ = OpenTargetForUpdate(path);
  if (stream_ == nullptr) {
    openError_ = std::strerror(errno);
    return false;
  }
  // The stream's own buffer is never used: reads and writes go straight to
  // its descriptor.
  return Adopt(fileno(stream_), false);
}

bool Target::OpenForReading(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    openError_ = "the name holds a zero byte";
    return false;
  }
  // Non-blocking, so that opening a FIFO cannot wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    openError_ = std::strerror(errno);
    return false;
  }
  return Adopt(fd, true);
}

bool Target::ReadByte(int64_t offset, int& value, std::string& error) const {
  unsigned char b = 0;
  ssize_t n = 0;
  do {
    n = ::pread(fd_, &b, 1, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n != 1) {
    error = n < 0 ? std::strerror(errno) : "the file ended early";
    return false;
  }
  value = b;
  return true;
}

bool Target::WriteByte(int64_t offset, unsigned char value, std::string& error) {
  ssize_t n = 0;
  do {
    n = ::pwrite(fd_, &value, 1, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n != 1) {
    error = n < 0 ? std::strerror(errno) : "nothing was written";
    return false;
  }
  return true;
}

bool Target::Close(std::string& error) {
  int result = 0;
  if (stream_ != nullptr) {
    result = std::fclose(stream_);
  } else if (fd_ >= 0) {
    result = ::close(fd_);
  }
  // errno is kept right away and used only when the close failed. Both handles are cleared either
  // way, so a second Close, as from the destructor, does nothing.
  const int closeErrno = errno;
  stream_ = nullptr;
  fd_ = -1;
  if (result != 0) error = std::strerror(closeErrno);
  return result == 0;
}
