// Paths and folders on POSIX systems. A folder is opened once, and every
// entry is reached relative to it (the *at calls), so that a folder renamed
// meanwhile neither gets half of the work nor has names taken in another.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "os/posix/posix.h"

namespace os {

using faults::Call;
using namespace posix;

namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

Kind KindOf(mode_t mode) {
  return S_ISREG(mode)                     ? Kind::Regular
         : S_ISDIR(mode)                   ? Kind::Folder
         : S_ISBLK(mode)                   ? Kind::Disk
         : S_ISFIFO(mode) || S_ISSOCK(mode) ? Kind::Stream
                                           : Kind::Device;
}

bool HasZeroByte(const std::string& name, Error& error) {
  if (name.find('\0') == std::string::npos) return false;
  error = {EINVAL, "the name holds a zero byte"};
  return true;
}

// The system's word for a folder or a file that nothing may remove an
// entry from, or that may not be removed itself.
constexpr uint64_t Unremovable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;

}  // namespace

bool Inspect(const std::string& path, PathInfo& info, Error& error) {
  info = PathInfo{};
  struct stat st {};
  if (Sys(Call::Status, [&] { return ::stat(path.c_str(), &st); }) != 0) {
    // Nothing there, or a dangling link: nothing that a rename would meet.
    return errno == ENOENT || SystemFailure(error);
  }
  info.exists = true;
  info.kind = KindOf(st.st_mode);
  info.id = IdOf(st);
  return true;
}

Folder::Folder() : handle_(-1) {}

Folder::~Folder() {
  if (handle_ >= 0) ::close(Fd(handle_));
}

bool Folder::Open(const std::string& path, Error& error) {
  if (HasZeroByte(path, error)) return false;
  // Only a place to name entries in (O_PATH): a folder that we may search
  // and write but not read still takes a new file.
  const int fd = Sys(Call::Open, [&] { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return SystemFailure(error);
  if (handle_ >= 0) ::close(Fd(handle_));
  handle_ = fd;
  path_ = path;
  return true;
}

bool Folder::Inspect(const std::string& name, PathInfo& info, Error& error) const {
  info = PathInfo{};
  if (HasZeroByte(name, error)) return false;
  struct stat st {};
  if (Sys(Call::Status, [&] { return ::fstatat(Fd(handle_), name.c_str(), &st, 0); }) != 0) {
    return errno == ENOENT || SystemFailure(error);
  }
  info.exists = true;
  info.kind = KindOf(st.st_mode);
  info.id = IdOf(st);
  return true;
}

bool Folder::ForEachEntry(const std::function<void(std::string_view)>& entry, Error& error) const {
  // Its own open of the folder, read from the start.
  const int fd = Sys(Call::Open, [&] { return ::openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return SystemFailure(error);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    SystemFailure(error);
    ::close(fd);
    return false;
  }
  for (;;) {
    errno = faults::Injected(Call::FolderRead);
    const dirent* e = errno == 0 ? ::readdir(dir.get()) : nullptr;
    if (e == nullptr) return errno == 0 || SystemFailure(error);
    entry(e->d_name);
  }
}

bool Folder::MayChange(Error& error) const {
  return Sys(Call::Status, [&] { return ::faccessat(Fd(handle_), ".", W_OK | X_OK, AT_EACCESS); }) == 0 ||
         SystemFailure(error);
}

bool Folder::MayReplace(const std::string& name, Error& error) const {
  if (HasZeroByte(name, error)) return false;
  struct statx entry {};
  // The entry itself: a rename replaces a link, not what it leads to.
  if (Sys(Call::Status, [&] {
        return ::statx(Fd(handle_), name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID, &entry);
      }) != 0) {
    return errno == ENOENT || SystemFailure(error);
  }
  if (S_ISDIR(entry.stx_mode)) {
    error = ErrorFor(EISDIR);
    return false;
  }
  struct statx folder {};
  if (Sys(Call::Status, [&] {
        return ::statx(Fd(handle_), "", AT_EMPTY_PATH, STATX_MODE | STATX_UID, &folder);
      }) != 0) {
    return SystemFailure(error);
  }
  // In a folder with the sticky bit (/tmp), only the entry's owner, the
  // folder's owner and root may replace an entry. Nobody replaces an
  // immutable or append-only file, nor any entry of an append-only folder
  // (chattr +i, +a).
  const uid_t me = ::geteuid();
  const bool sticky = (folder.stx_mode & S_ISVTX) != 0 && me != 0 && me != entry.stx_uid && me != folder.stx_uid;
  if (sticky || (entry.stx_attributes & Unremovable) != 0 || (folder.stx_attributes & STATX_ATTR_APPEND) != 0) {
    error = ErrorFor(EPERM);
    return false;
  }
  return true;
}

bool Folder::MayCreate(const std::string& temporaryName, Error& error) const {
  if (!temporaryName.empty()) {
    PathInfo there;
    if (!Inspect(temporaryName, there, error)) return false;  // a name too long among others
    if (there.exists) {
      error = ErrorFor(EEXIST);
      return false;
    }
  }
  // A file without a name, dropped at once: nothing to leave behind.
  const int fd = Sys(Call::Unnamed, [&] { return ::openat(Fd(handle_), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (!posix::NoUnnamedFiles(errno)) return SystemFailure(error);
  // A file with a name in an append-only folder could never be removed.
  struct statx folder {};
  if (Sys(Call::Status, [&] { return ::statx(Fd(handle_), "", AT_EMPTY_PATH, STATX_MODE, &folder); }) != 0) {
    return SystemFailure(error);
  }
  if ((folder.stx_attributes & STATX_ATTR_APPEND) != 0) {
    error = ErrorFor(EPERM);
    return false;
  }
  return true;
}

void Folder::Sync() const {
  const int fd = ::openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Sys(Call::Flush, [&] { return ::fsync(fd); });
  ::close(fd);
}

bool IsSeparator(char c) { return c == '/'; }

std::string EntryPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool SameName(std::string_view a, std::string_view b) { return a == b; }

}  // namespace os
