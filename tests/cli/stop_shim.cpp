// A test's stop sign for qmt, loaded with LD_PRELOAD and built only for
// the tests: QMT_STOP_AT="CALL:N" stops the process (SIGSTOP) just before
// its N-th call of CALL (pwrite, fsync, linkat, rename, unlink) reaches the
// system, so that a test waiting with waitpid(WUNTRACED) may kill it at
// that exact point. The program itself knows nothing of it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void Stop(const char* call) {
  static int calls;  // of the kind asked for; one kind a run
  const char* at = getenv("QMT_STOP_AT");
  const size_t length = strlen(call);
  if (at == NULL || strncmp(at, call, length) != 0 || at[length] != ':') return;
  if (++calls == atoi(at + length + 1)) raise(SIGSTOP);
}

}  // namespace

#define NEXT(name) (reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)))

extern "C" {

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  Stop("pwrite");
  return NEXT(pwrite64)(fd, data, size, offset);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  Stop("pwrite");
  return NEXT(pwrite)(fd, data, size, offset);
}

int fsync(int fd) {
  Stop("fsync");
  return NEXT(fsync)(fd);
}

int linkat(int from, const char* old, int to, const char* name, int flags) {
  Stop("linkat");
  return NEXT(linkat)(from, old, to, name, flags);
}

int rename(const char* old, const char* name) {
  Stop("rename");
  return NEXT(rename)(old, name);
}

int renameat2(int from, const char* old, int to, const char* name, unsigned flags) {
  Stop("rename");
  return NEXT(renameat2)(from, old, to, name, flags);
}

int unlink(const char* name) {
  Stop("unlink");
  return NEXT(unlink)(name);
}

}  // extern "C"
