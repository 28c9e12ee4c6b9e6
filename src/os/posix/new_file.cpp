// New files on POSIX systems: made without a name (O_TMPFILE) and linked
// into place once complete, so that nothing is left whatever stops the
// process; where the file system cannot, under a name of their own beside
// where they go, then renamed into place. Every name is an entry of the
// folder opened once.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/posix.h"

namespace os {

using faults::Call;
using namespace posix;

namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// ".qmt-backup." and six letters or digits that another run is unlikely to
// choose at the same time; O_EXCL makes sure.
std::string OwnTemporaryName() {
  static unsigned counter = 0;
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(::getpid() * 31u + counter++ * 131u);
  }
  constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".qmt-backup.";
  for (const unsigned char b : bytes) name += Letters[b % (sizeof Letters - 1)];
  return name;
}

// Runs `make` with the name to take: `given`, or names of our own until one
// is free. -1 with errno when it fails.
template <class F>
int WithTemporaryName(const std::string& given, std::string& taken, F make) {
  for (int tries = 0; tries < 100; ++tries) {
    taken = given.empty() ? OwnTemporaryName() : given;
    const int result = make(taken.c_str());
    if (result >= 0 || errno != EEXIST || !given.empty()) return result;
  }
  return -1;
}

// Links the open file `fd`, which has no name, into `dir` as `name`; never
// replaces.
int LinkUnnamed(int fd, int dir, const char* name) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return Sys(Call::Link, [&] {
    const int result = ::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW);
    // Without /proc, the file itself (which needs CAP_DAC_READ_SEARCH).
    if (result != 0 && errno == ENOENT) return ::linkat(fd, "", dir, name, AT_EMPTY_PATH);
    return result;
  });
}

}  // namespace

NewFile::~NewFile() {
  Error ignored;
  file_.Close(ignored);
  // A run cut off by the fault tests leaves what a kill would leave.
  if (Named() && !placed_ && !faults::Crashed()) ::unlinkat(Fd(folder_->handle_), name_.c_str(), 0);
}

bool NewFile::Create(const Folder& folder, const std::string& temporaryName, Error& error) {
  folder_ = &folder;
  temporaryName_ = temporaryName;
  const int dir = Fd(folder.handle_);
  int fd = Sys(Call::Unnamed, [&] { return ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (fd < 0 && NoUnnamedFiles(errno)) {
    fd = Sys(Call::Open, [&] {
      return WithTemporaryName(temporaryName, name_, [&](const char* name) {
        return ::openat(dir, name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
      });
    });
    if (fd < 0) name_.clear();
  }
  if (fd < 0) return SystemFailure(error);
  return file_.Adopt(fd, error);
}

bool NewFile::PutInPlace(const std::string& name, bool replace, Error& error) {
  const int dir = Fd(folder_->handle_);
  if (!Named()) {
    if (LinkUnnamed(Fd(file_.handle_), dir, name.c_str()) == 0) {
      placed_ = true;
      return file_.Close(error);  // flushed before: the backup is whole
    }
    if (errno != EEXIST || !replace) return SystemFailure(error);
    // An entry that the rename below replaces at once: the name holds the
    // old file or the new one at every moment.
    std::string taken;
    if (WithTemporaryName(temporaryName_, taken, [&](const char* n) { return LinkUnnamed(Fd(file_.handle_), dir, n); }) !=
        0) {
      return SystemFailure(error);
    }
    name_ = taken;
  }
  if (file_.IsOpen() && !file_.Close(error)) return false;
  if (replace) {
    if (Sys(Call::Rename, [&] { return ::renameat(dir, name_.c_str(), dir, name.c_str()); }) != 0) {
      return SystemFailure(error);
    }
  } else if (Sys(Call::Rename, [&] { return ::renameat2(dir, name_.c_str(), dir, name.c_str(), RENAME_NOREPLACE); }) !=
             0) {
    // File systems without the no-replace rename (some network ones) can
    // still link a name that must not exist yet.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return SystemFailure(error);
    if (Sys(Call::Link, [&] { return ::linkat(dir, name_.c_str(), dir, name.c_str(), 0); }) != 0) {
      return SystemFailure(error);
    }
    ::unlinkat(dir, name_.c_str(), 0);
  }
  placed_ = true;
  name_.clear();
  return true;
}

}  // namespace os
