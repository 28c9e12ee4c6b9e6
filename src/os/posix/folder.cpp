// Paths and folders on POSIX systems.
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

bool Inspect(const std::string& path, PathInfo& info, Error& error) {
  info = PathInfo{};
  struct stat st {};
  if (Sys(Call::Status, [&] { return ::stat(path.c_str(), &st); }) != 0) {
    // Nothing there, or a dangling link: nothing that a rename would meet.
    return errno == ENOENT || SystemFailure(error);
  }
  info.exists = true;
  info.kind = S_ISREG(st.st_mode)   ? Kind::Regular
              : S_ISDIR(st.st_mode) ? Kind::Folder
              : S_ISBLK(st.st_mode) ? Kind::Disk
              : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? Kind::Stream
                                                             : Kind::Device;
  info.id = IdOf(st);
  return true;
}

bool ForEachEntry(const std::string& folder, const std::function<void(std::string_view)>& entry, Error& error) {
  errno = faults::Injected(Call::Open);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(errno == 0 ? ::opendir(folder.c_str()) : nullptr, ::closedir);
  if (!dir) return SystemFailure(error);
  for (;;) {
    errno = faults::Injected(Call::FolderRead);
    const dirent* e = errno == 0 ? ::readdir(dir.get()) : nullptr;
    if (e == nullptr) return errno == 0 || SystemFailure(error);
    entry(e->d_name);
  }
}

bool MayChangeFolder(const std::string& folder, Error& error) {
  return Sys(Call::Status, [&] { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS); }) == 0 ||
         SystemFailure(error);
}

bool MayReplace(const std::string& name, Error& error) {
  struct stat entry {};
  // The entry itself: a rename replaces a link, not what it leads to.
  if (Sys(Call::Status, [&] { return ::lstat(name.c_str(), &entry); }) != 0) {
    return errno == ENOENT || SystemFailure(error);
  }
  if (S_ISDIR(entry.st_mode)) {
    error = ErrorFor(EISDIR);
    return false;
  }
  struct stat folder {};
  if (Sys(Call::Status, [&] { return ::stat(SplitPath(name).first.c_str(), &folder); }) != 0) {
    return SystemFailure(error);
  }
  // In a folder with the sticky bit (/tmp), only the entry's owner, the
  // folder's owner and root may replace an entry.
  const uid_t me = ::geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && me != 0 && me != entry.st_uid && me != folder.st_uid) {
    error = ErrorFor(EPERM);
    return false;
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Sys(Call::Flush, [&] { return ::fsync(fd); });
  ::close(fd);
}

bool IsSeparator(char c) { return c == '/'; }

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace os
