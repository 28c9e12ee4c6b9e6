#pragma once
// What the POSIX implementation's files share.
#include <sys/stat.h>

#include "os/faults.h"
#include "os/os.h"

namespace os::posix {

// True, with `error` set, when the fault tests want this call to fail.
bool Failed(faults::Call call, Error& error);
// Sets `error` from errno; false.
bool SystemFailure(Error& error);
FileId IdOf(const struct stat& st);

}  // namespace os::posix
