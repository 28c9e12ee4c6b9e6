// Reasons in the words of the GNU C library, for the error numbers of the
// Windows C run-time (msvcrt's own texts differ: "Not enough space" for
// ENOMEM, "Resource device" for EBUSY), and Windows' error codes in those
// terms.
#include <cerrno>

#include "os/windows/win32.h"

namespace os {

// Any number not listed gives "Unknown error N". No errno macro is 0, so ReasonFor(0) gives
// "Unknown error 0".
std::string ReasonFor(int number) {
  switch (number) {
    case EPERM: return "Operation not permitted";
    case ENOENT: return "No such file or directory";
    case ESRCH: return "No such process";
    case EINTR: return "Interrupted system call";
    case EIO: return "Input/output error";
    case ENXIO: return "No such device or address";
    case E2BIG: return "Argument list too long";
    case ENOEXEC: return "Exec format error";
    case EBADF: return "Bad file descriptor";
    case ECHILD: return "No child processes";
    case EAGAIN: return "Resource temporarily unavailable";
    case ENOMEM: return "Cannot allocate memory";
    case EACCES: return "Permission denied";
    case EFAULT: return "Bad address";
    case EBUSY: return "Device or resource busy";
    case EEXIST: return "File exists";
    case EXDEV: return "Invalid cross-device link";
    case ENODEV: return "No such device";
    case ENOTDIR: return "Not a directory";
    case EISDIR: return "Is a directory";
    case EINVAL: return "Invalid argument";
    case ENFILE: return "Too many open files in system";
    case EMFILE: return "Too many open files";
    case ENOTTY: return "Inappropriate ioctl for device";
    case EFBIG: return "File too large";
    case ENOSPC: return "No space left on device";
    case ESPIPE: return "Illegal seek";
    case EROFS: return "Read-only file system";
    case EMLINK: return "Too many links";
    case EPIPE: return "Broken pipe";
    case EDOM: return "Numerical argument out of domain";
    case ERANGE: return "Numerical result out of range";
    case EDEADLK: return "Resource deadlock avoided";
    case ENAMETOOLONG: return "File name too long";
    case ENOLCK: return "No locks available";
    case ENOSYS: return "Function not implemented";
    case ENOTEMPTY: return "Directory not empty";
    case EILSEQ: return "Invalid or incomplete multibyte or wide character";
    // Duplicate case labels would not compile, so these are two distinct numbers in this run-time
    // that share one text.
    case ENOTSUP:
    case EOPNOTSUPP: return "Operation not supported";
    case ETXTBSY: return "Text file busy";
    case ELOOP: return "Too many levels of symbolic links";
    case EOVERFLOW: return "Value too large for defined data type";
    case ECANCELED: return "Operation canceled";
    case ENODATA: return "No data available";
    case ETIMEDOUT: return "Connection timed out";
    // Distinct from EAGAIN in this run-time (a shared label would not compile), but it is given
    // the same text.
    case EWOULDBLOCK: return "Resource temporarily unavailable";
    default: return "Unknown error " + std::to_string(number);
  }
}

Error ErrorFor(int number) { return {number, ReasonFor(number)}; }

namespace windows {

// Callers branch on the number this returns. HeldFile::Create retries on EEXIST, HeldFile::Open
// reads ENOENT as nothing there and EBUSY as busy, and Delete accepts ENOENT. Moving a code to
// another number changes those paths, not just the message.
Error ErrorForCode(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ErrorFor(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return ErrorFor(EACCES);
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorFor(EPERM);
    // Another program holds the file, a thing Linux has no word for.
    case ERROR_SHARING_VIOLATION:
      // This EBUSY is how HeldFile::Open learns that a holder's sharing mode refused it write
      // access, which it reports as Found::Busy.
      return {EBUSY, "the file is in use by another program"};
    case ERROR_LOCK_VIOLATION:
      return {EBUSY, "a part of the file is locked by another program"};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorFor(EEXIST);
    case ERROR_DIRECTORY:
      return ErrorFor(ENOTDIR);
    case ERROR_DIR_NOT_EMPTY:
      return ErrorFor(ENOTEMPTY);
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return ErrorFor(ENOSPC);
    case ERROR_FILE_TOO_LARGE:
      return ErrorFor(EFBIG);
    case ERROR_WRITE_PROTECT:
      return ErrorFor(EROFS);
    case ERROR_NOT_SAME_DEVICE:
      return ErrorFor(EXDEV);
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorFor(EMFILE);
    case ERROR_INVALID_HANDLE:
      return ErrorFor(EBADF);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorFor(ENOMEM);
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorFor(ENAMETOOLONG);
    case ERROR_CANT_RESOLVE_FILENAME:
      return ErrorFor(ELOOP);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return ErrorFor(EPIPE);
    case ERROR_SEEK_ON_DEVICE:
      return ErrorFor(ESPIPE);
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return ErrorFor(ENOTSUP);
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return ErrorFor(EINVAL);
    // Characters that Windows keeps out of names (<>:"|?* and the
    // controls), or a name such as "NUL.txt" in the wrong place.
    case ERROR_INVALID_NAME:
      return {EINVAL, "not a valid file name on Windows"};
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return ErrorFor(EIO);
    // An unlisted code keeps the EIO number but shows the code, so code 1234 gives "Input/output
    // error (Windows error 1234)".
    default:
      return {EIO, ReasonFor(EIO) + " (Windows error " + std::to_string(code) + ")"};
  }
}

// An injected error wins over the thread's last error. Read it straight after the failing Sys
// call, because the next Sys call resets injectedError and other system calls may change
// GetLastError.
Error LastError() { return injectedError != 0 ? ErrorFor(injectedError) : ErrorForCode(::GetLastError()); }

// Returning 0 under injection makes Hold's comparisons fail, so an injected lock fault counts as a
// failure (-1), not as a file held by another.
DWORD LastCode() { return injectedError != 0 ? 0 : ::GetLastError(); }

// Always false, so a failing path ends in one expression, as in "return SystemFailure(error);" or
// "ok || SystemFailure(error)".
bool SystemFailure(Error& error) {
  error = LastError();
  return false;
}

}  // namespace windows
}  // namespace os
