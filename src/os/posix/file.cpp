// Open files on POSIX systems: descriptors, read and written at offsets.
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/faults.h"
#include "os/os.h"
#include "os/posix/posix.h"

namespace os {

using faults::Call;

std::string ReasonFor(int number) { return std::strerror(number); }

Error ErrorFor(int number) { return {number, ReasonFor(number)}; }

namespace posix {

bool SystemFailure(Error& error) {
  error = ErrorFor(errno);
  return false;
}

FileId IdOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace posix

using namespace posix;

namespace {

constexpr const char* ZeroByteInName = "the name holds a zero byte";
constexpr const char* UnknownSize = "a file of unknown size";

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// Opens `path`, trying again when a signal cut the open short.
int OpenPath(const std::string& path, int flags, Error& error) {
  if (path.find('\0') != std::string::npos) {
    error = {EINVAL, ZeroByteInName};
    return -1;
  }
  int fd;
  do {
    fd = Sys(Call::Open, [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY); });
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) SystemFailure(error);
  return fd;
}

// Files of these file systems state sizes that say nothing of their content
// (0 for /proc/self/pagemap, which runs on for hundreds of GiB).
bool SizeIsMeaningful(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  return fs.f_type != PROC_SUPER_MAGIC && fs.f_type != SYSFS_MAGIC;
}

// The whole file as it is now, for the fault tests' record of writes.
std::string Content(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// Tells the fault tests of a write about to be made.
void Writing(int fd, const FileId& id) {
  if (faults::Recording()) faults::Writing(id, [fd] { return Content(fd); });
}

// A file of size 0 from which bytes can be read: content that no size tells
// of. Not one that was empty and has been written meanwhile (its size then
// tells of the bytes).
bool StatesNoSizeButHasContent(int fd) {
  char byte;
  struct stat st {};
  return ::pread(fd, &byte, 1, 0) > 0 && ::fstat(fd, &st) == 0 && st.st_size == 0;
}

}  // namespace

File::File() : handle_(-1) {}

File::~File() {
  Error ignored;
  Close(ignored);
}

File::File(File&& other) noexcept : handle_(other.handle_), standard_(other.standard_), info_(other.info_) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Error ignored;
    Close(ignored);
    handle_ = std::exchange(other.handle_, -1);
    standard_ = other.standard_;
    info_ = other.info_;
  }
  return *this;
}

bool File::IsOpen() const { return handle_ >= 0; }

bool File::Adopt(intptr_t handle, Error& error) {
  handle_ = handle;
  const int fd = Fd(handle);
  struct stat st {};
  if (Sys(Call::Status, [&] { return ::fstat(fd, &st); }) != 0) {
    SystemFailure(error);
    Error ignored;
    Close(ignored);
    return false;
  }
  FileInfo& info = info_;
  info.readOnly = (st.st_mode & 0222) == 0;
  info.size = static_cast<int64_t>(st.st_size);
  info.id = IdOf(st);
  if (S_ISREG(st.st_mode)) {
    info.kind = Kind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = Kind::Folder;
  } else if (S_ISBLK(st.st_mode)) {
    // Its status tells a size of 0; the device knows its own.
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      SystemFailure(error);
      Error ignored;
      Close(ignored);
      return false;
    }
    info.kind = Kind::Disk;
    info.size = static_cast<int64_t>(bytes);
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::lseek(fd, 0, SEEK_CUR) < 0) {
    info.kind = Kind::Stream;  // a terminal has no offsets either
  } else {
    info.kind = Kind::Device;
  }
  return true;
}

bool File::OpenForUpdate(const std::string& path, Error& error) {
  Close(error);
  const int fd = OpenPath(path, O_RDWR, error);
  if (fd < 0 || !Adopt(fd, error)) return false;
  if (info_.kind == Kind::Regular && faults::TakenForDisk()) info_.kind = Kind::Disk;
  // Root may open a file that nobody may write; such a file is read-only
  // for us as well.
  if (info_.readOnly) {
    Close(error);
    error = ErrorFor(EACCES);
    return false;
  }
  return true;
}

bool File::OpenRegularForReading(const std::string& path, Error& error) {
  Close(error);
  // Non-blocking, so that opening a FIFO cannot wait for a writer.
  const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK, error);
  if (fd < 0 || !Adopt(fd, error)) return false;
  if (info_.kind == Kind::Folder) {
    error = ErrorFor(EISDIR);
  } else if (info_.kind != Kind::Regular) {
    error = {0, "not a regular file"};
  } else if (!SizeIsMeaningful(fd)) {
    error = {0, UnknownSize};
  } else if (info_.size == 0 && StatesNoSizeButHasContent(fd)) {
    error = {0, UnknownSize};
  } else {
    return true;
  }
  Error ignored;
  Close(ignored);
  return false;
}

bool File::OpenForReading(const std::string& path, Error& error) {
  Close(error);
  const int fd = OpenPath(path, O_RDONLY, error);
  if (fd < 0 || !Adopt(fd, error)) return false;
  if (info_.kind != Kind::Folder) return true;
  Close(error);
  error = ErrorFor(EISDIR);
  return false;
}

void File::OpenStandardInput() {
  Error ignored;
  Close(ignored);
  handle_ = STDIN_FILENO;
  standard_ = true;
  info_ = FileInfo{Kind::Stream, 0, {}};
}

bool File::ReadAt(int64_t offset, void* buffer, size_t size, size_t& got, Error& error) const {
  got = 0;
  ssize_t n;
  do {
    n = Sys(Call::Read, [&] { return ::pread(Fd(handle_), buffer, size, static_cast<off_t>(offset)); });
  } while (n < 0 && errno == EINTR);
  if (n < 0) return SystemFailure(error);
  got = static_cast<size_t>(n);
  return true;
}

bool File::Read(void* buffer, size_t size, size_t& got, Error& error) {
  got = 0;
  ssize_t n;
  do {
    n = Sys(Call::Read, [&] { return ::read(Fd(handle_), buffer, size); });
  } while (n < 0 && errno == EINTR);
  if (n < 0) return SystemFailure(error);
  got = static_cast<size_t>(n);
  return true;
}

bool File::WriteAt(int64_t offset, const void* data, size_t size, Error& error) {
  const char* p = static_cast<const char*>(data);
  Writing(Fd(handle_), info_.id);
  const int64_t start = offset;
  const size_t total = size;
  while (size > 0) {
    const ssize_t n = Sys(Call::Write, [&] { return ::pwrite(Fd(handle_), p, size, static_cast<off_t>(offset)); });
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFailure(error);
    if (n == 0) {
      error = ErrorFor(EIO);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  if (faults::Recording()) faults::Written(info_.id, {start, std::string(static_cast<const char*>(data), total)});
  return true;
}

bool File::SetSize(int64_t size, Error& error) {
  Writing(Fd(handle_), info_.id);
  int result;
  do {
    result = Sys(Call::Write, [&] { return ::ftruncate(Fd(handle_), static_cast<off_t>(size)); });
  } while (result != 0 && errno == EINTR);
  if (result != 0) return SystemFailure(error);
  if (faults::Recording()) faults::Written(info_.id, {0, {}, size});
  return true;
}

bool File::NextData(int64_t from, int64_t end, int64_t& start, int64_t& stop, Error& error) const {
  if (from >= end) return false;
  off_t data = Sys(Call::Read, [&] { return ::lseek(Fd(handle_), static_cast<off_t>(from), SEEK_DATA); });
  if (data < 0 && errno == ENXIO) return false;  // nothing but a hole to the end
  if (data < 0 && errno != EINVAL) return SystemFailure(error);
  if (data < 0) data = static_cast<off_t>(from);  // no holes known here
  if (data >= end) return false;
  off_t hole = ::lseek(Fd(handle_), data, SEEK_HOLE);
  if (hole < 0 || hole > end) hole = static_cast<off_t>(end);
  start = data;
  stop = hole;
  return true;
}

bool File::Flush(Error& error) {
  // A file that cannot be synced (a device, a pipe) keeps nothing to carry.
  if (Sys(Call::Flush, [&] { return ::fsync(Fd(handle_)); }) != 0 && errno != EINVAL && errno != EROFS) {
    return SystemFailure(error);
  }
  if (faults::Recording()) faults::Flushed(info_.id);
  return true;
}

bool File::Close(Error& error) {
  if (handle_ < 0) return true;
  const int fd = Fd(std::exchange(handle_, -1));
  if (std::exchange(standard_, false)) return true;
  const int injected = faults::Injected(Call::Close);
  // The descriptor is gone after close, also when it reports a failure.
  if (::close(fd) != 0 && errno != EINTR && injected == 0) return SystemFailure(error);
  if (injected == 0) return true;
  error = ErrorFor(injected);
  return false;
}

StandardStreams StandardStreamsOn(const FileId& id) {
  // Only what is printed into a file stays there; a terminal or a pipe keeps nothing.
  const auto on = [&](int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IdOf(st) == id;
  };
  return {on(STDOUT_FILENO), on(STDERR_FILENO)};
}

}  // namespace os
