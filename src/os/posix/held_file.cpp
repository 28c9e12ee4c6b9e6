// Held files on POSIX systems: flock, which the system lets go with the
// last descriptor of the file; new ones made without a name (O_TMPFILE) and
// linked into place, so that a process that ends halfway leaves nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/posix/posix.h"

namespace os {

using faults::Call;
using namespace posix;

namespace {

// Holds `fd` without waiting: 1 held, 0 held by another, -1 failed.
int Hold(int fd) {
  int result;
  do {
    result = Sys(Call::Lock, [&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 1;
  return errno == EWOULDBLOCK ? 0 : -1;
}

// Whether `path` still names the open file `fd`.
bool Names(const std::string& path, int fd, bool& same, Error& error) {
  struct stat byName {};
  struct stat byFd {};
  if (Sys(Call::Status, [&] { return ::stat(path.c_str(), &byName); }) != 0) {
    same = false;
    return errno == ENOENT || SystemFailure(error);
  }
  if (Sys(Call::Status, [&] { return ::fstat(fd, &byFd); }) != 0) return SystemFailure(error);
  same = IdOf(byName) == IdOf(byFd);
  return true;
}

bool FlushFolder(const std::string& folder, Error& error) {
  int fd;
  do {
    fd = Sys(Call::Open, [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return SystemFailure(error);
  const bool flushed = Sys(Call::Flush, [&] { return ::fsync(fd); }) == 0 || errno == EINVAL;
  if (!flushed) SystemFailure(error);
  ::close(fd);
  return flushed;
}

}  // namespace

HeldFile::~HeldFile() {
  Error ignored;
  file_.Close(ignored);
  // A run cut off by the fault tests leaves what a kill would leave.
  if (!spare_.empty() && !faults::Crashed()) ::unlink(spare_.c_str());
}

bool HeldFile::Create(const std::string& folder, const std::string& spare, Error& error) {
  int fd;
  do {
    fd = Sys(Call::Open, [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    if (!file_.Adopt(fd, error)) return false;
    const int held = Hold(fd);
    if (held == 1) return true;
    if (held == 0) errno = EBUSY;
    return SystemFailure(error);
  }
  // File systems without files that have no name take the spare name.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return SystemFailure(error);
  for (int tries = 0; tries < 2; ++tries) {
    do {
      fd = Sys(Call::Open, [&] { return ::open(spare.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600); });
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      spare_ = spare;
      if (!file_.Adopt(fd, error)) return false;
      bool same = false;
      const int held = Hold(fd);
      if (held < 0) return SystemFailure(error);
      if (held == 0) {
        // Another process took it for one left behind: it is theirs now.
        spare_.clear();
        error = ErrorFor(EBUSY);
        return false;
      }
      if (!Names(spare, fd, same, error)) return false;
      if (same) return true;
      spare_.clear();
      error = ErrorFor(EBUSY);
      return false;
    }
    if (errno != EEXIST) return SystemFailure(error);
    // Left there by a process that ended, unless one holds it.
    HeldFile old;
    Found found;
    if (!old.Open(spare, found, error)) return false;
    if (found == Found::Busy) {
      error = ErrorFor(EBUSY);
      return false;
    }
    if (found == Found::Held && !old.Remove(error)) return false;
  }
  error = ErrorFor(EBUSY);
  return false;
}

bool HeldFile::Name(const std::string& name, Error& error) {
  const int fd = static_cast<int>(file_.handle_);
  if (spare_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (Sys(Call::Link, [&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW); }) !=
        0) {
      return SystemFailure(error);
    }
  } else {
    if (Sys(Call::Link, [&] { return ::link(spare_.c_str(), name.c_str()); }) != 0) return SystemFailure(error);
    if (Sys(Call::Remove, [&] { return ::unlink(spare_.c_str()); }) != 0) {
      SystemFailure(error);
      if (!faults::Crashed()) ::unlink(name.c_str());
      return false;
    }
    spare_.clear();
  }
  if (FlushFolder(SplitPath(name).first, error)) {
    path_ = name;
    return true;
  }
  // A name that may not last is no name to act on.
  if (!faults::Crashed()) ::unlink(name.c_str());
  return false;
}

bool HeldFile::Open(const std::string& path, Found& found, Error& error) {
  found = Found::Nothing;
  for (int tries = 0; tries < 3; ++tries) {
    int fd;
    do {
      fd = Sys(Call::Open, [&] { return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW); });
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT || SystemFailure(error);
    File file;
    if (!file.Adopt(fd, error)) return false;
    const int held = Hold(fd);
    if (held < 0) return SystemFailure(error);
    if (held == 0) {
      found = Found::Busy;
      return true;
    }
    // Removed by its holder between our open and our hold: look again.
    bool same = false;
    if (!Names(path, fd, same, error)) return false;
    if (same) {
      file_ = std::move(file);
      path_ = path;
      found = Found::Held;
      return true;
    }
  }
  found = Found::Busy;
  return true;
}

bool HeldFile::Remove(Error& error) {
  if (Sys(Call::Remove, [&] { return ::unlink(path_.c_str()); }) != 0 && errno != ENOENT) return SystemFailure(error);
  return FlushFolder(SplitPath(path_).first, error);
}

bool RemoveFile(const std::string& path, Error& error) {
  return Sys(Call::Remove, [&] { return ::unlink(path.c_str()); }) == 0 || errno == ENOENT || SystemFailure(error);
}

bool MakeFolders(const std::string& path, Error& error) {
  const auto [parent, name] = SplitPath(path);
  if (name.empty() || parent == path) return true;
  if (Sys(Call::Open, [&] { return ::mkdir(path.c_str(), 0700); }) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return SystemFailure(error);
  if (!MakeFolders(parent, error)) return false;
  return Sys(Call::Open, [&] { return ::mkdir(path.c_str(), 0700); }) == 0 || errno == EEXIST || SystemFailure(error);
}

std::string StateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/qmt";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/state/qmt";
  }
  return {};
}

}  // namespace os
