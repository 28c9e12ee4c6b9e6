#pragma once
// What the POSIX implementation's files share.
#include <sys/stat.h>

#include <cerrno>

#include "os/faults.h"
#include "os/os.h"

namespace os::posix {

// Makes the system call `f` of kind `call`, or fails as it would (-1 and
// errno) where the fault tests ask for it.
template <class F>
auto Sys(faults::Call call, F f) -> decltype(f()) {
  if (const int injected = faults::Injected(call)) {
    errno = injected;
    return static_cast<decltype(f())>(-1);
  }
  return f();
}

// Sets `error` from errno; false.
bool SystemFailure(Error& error);
FileId IdOf(const struct stat& st);
// Whether a failed O_TMPFILE open with `number` says that the file system
// makes no files without a name (rather than that this one may not be made).
inline bool NoUnnamedFiles(int number) { return number == EOPNOTSUPP || number == EISDIR || number == EINVAL; }

}  // namespace os::posix
