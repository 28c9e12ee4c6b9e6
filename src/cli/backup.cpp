#include "cli/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/shown_text.h"
#include "cli/signals.h"
#include "cli/target.h"

namespace {

constexpr size_t CopyChunkBytes = size_t{1} << 16;

std::string Reason(const std::string& path) { return ShownPath(path) + ": " + std::strerror(errno); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file being written, removed unless it was renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(const std::string& folder) : path_(folder + "/.qmt-backup.XXXXXX") {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    created_ = fd_ >= 0;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !renamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  bool Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }
  bool RenameTo(const std::string& name) {
    renamed_ = ::rename(path_.c_str(), name.c_str()) == 0;
    return renamed_;
  }

private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

bool WriteAll(int fd, const char* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// Copies bytes [from, to) of `in` to the same place in `out`.
bool CopyRange(int in, int out, off_t from, off_t to, std::vector<char>& buffer, const HeldSignals& signals,
               std::string& error, const std::string& temp) {
  while (from < to) {
    const size_t want = static_cast<size_t>(std::min<off_t>(to - from, static_cast<off_t>(buffer.size())));
    const ssize_t n = ::pread(in, buffer.data(), want, from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::string("reading the target: ") + std::strerror(errno)
                    : "the target got shorter while it was copied";
      return false;
    }
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n), from)) {
      error = Reason(temp);
      return false;
    }
    from += n;
    if (const int s = signals.Pending()) {
      error = "stopped by " + SignalName(s);
      return false;
    }
  }
  return true;
}

// Copies the first `size` bytes of `in` into `out`, leaving holes where
// `in` has them.
bool CopyData(int in, int out, off_t size, const HeldSignals& signals, std::string& error, const std::string& temp) {
  std::vector<char> buffer(CopyChunkBytes);
  off_t at = 0;
  while (at < size) {
    off_t data = ::lseek(in, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // nothing but a hole to the end
    if (data < 0) data = at;                // no holes known here: copy it all
    if (data >= size) break;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    if (!CopyRange(in, out, data, hole, buffer, signals, error, temp)) return false;
    at = hole;
  }
  if (::ftruncate(out, size) != 0) {
    error = Reason(temp);
    return false;
  }
  return true;
}

// The target's owner and group where they may be set, else no
// set-user-ID, set-group-ID or sticky bit; the target's permission bits.
bool SetOwnerAndMode(int fd, const struct stat& st) {
  mode_t mode = st.st_mode & 07777;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);  // the group alone, where allowed
    mode &= 0777;
  }
  return ::fchmod(fd, mode) == 0;
}

}  // namespace

bool CheckBackup(const std::string& path, const Target& target, const std::string& name, std::string& error) {
  if (!S_ISREG(target.Status().st_mode)) {
    // A device may never end (/dev/zero); only a plain file has a copy.
    error = ShownPath(path) + ": not a regular file";
    return false;
  }
  struct stat st {};
  // Through any link: a hard link is the same file, a symbolic one leads to it.
  if (::stat(name.c_str(), &st) == 0 && SameFile(st, target.Status())) {
    error = ShownPath(path) + ": the backup name " + ShownPath(name) + " is the target itself";
    return false;
  }
  const std::string folder = FolderOf(name);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = Reason(folder);
    return false;
  }
  return true;
}

bool WriteBackup(const Target& target, const std::string& name, const HeldSignals& signals, std::string& error) {
  const std::string folder = FolderOf(name);
  TemporaryFile temp(folder);
  if (temp.fd() < 0) {
    error = Reason(temp.Path());
    return false;
  }
  const struct stat& st = target.Status();
  if (!CopyData(target.Descriptor(), temp.fd(), st.st_size, signals, error, temp.Path())) return false;
  if (!SetOwnerAndMode(temp.fd(), st) || ::fsync(temp.fd()) != 0 || !temp.Close()) {
    error = Reason(temp.Path());
    return false;
  }
  if (const int s = signals.Pending()) {
    error = "stopped by " + SignalName(s);
    return false;
  }
  if (!temp.RenameTo(name)) {
    error = Reason(name);
    return false;
  }
  // Make the rename itself durable; a folder that cannot be synced is no
  // reason to give up, the backup is complete.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
