// New files on POSIX systems: made under a name of their own beside where
// they go, then renamed into place, with or without replacing.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/posix.h"

namespace os {

using faults::Call;
using namespace posix;

NewFile::~NewFile() {
  Error ignored;
  file_.Close(ignored);
  // A run cut off by the fault tests leaves what a kill would leave.
  if (!path_.empty() && !placed_ && !faults::Crashed()) ::unlink(path_.c_str());
}

bool NewFile::Create(const std::string& folder, Error& error, const std::string& name) {
  std::string path = folder + "/" + (name.empty() ? ".qmt-backup.XXXXXX" : name);
  const auto open = [&] {
    return Sys(Call::Open, [&] {
      return name.empty() ? ::mkostemp(path.data(), O_CLOEXEC)
                          : ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    });
  };
  int fd = open();
  // One left by a process that ended goes, with whatever it was given.
  if (fd < 0 && errno == EEXIST && !name.empty() && Sys(Call::Remove, [&] { return ::unlink(path.c_str()); }) == 0) {
    fd = open();
  }
  if (fd < 0) return SystemFailure(error);
  path_ = std::move(path);
  return file_.Adopt(fd, error);
}

bool NewFile::PutInPlace(const std::string& name, bool replace, Error& error) {
  if (file_.IsOpen() && !file_.Close(error)) return false;
  if (replace) {
    if (Sys(Call::Rename, [&] { return ::rename(path_.c_str(), name.c_str()); }) != 0) return SystemFailure(error);
  } else if (Sys(Call::Rename, [&] {
               return ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
             }) != 0) {
    // File systems without the no-replace rename (some network ones) can
    // still link a name that must not exist yet.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return SystemFailure(error);
    if (Sys(Call::Link, [&] { return ::link(path_.c_str(), name.c_str()); }) != 0) return SystemFailure(error);
    ::unlink(path_.c_str());
  }
  placed_ = true;
  return true;
}

}  // namespace os
