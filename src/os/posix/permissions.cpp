// Who may do what with a file: owner, permission bits, access control list
// and extended attributes, copied from one open file to another.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "os/posix/posix.h"

namespace os {

using faults::Call;
using namespace posix;

namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// The attributes worth copying: the access control list
// (system.posix_acl_access) and those of users and of the system; not the
// security labels, which the system gives every new file itself.
bool Copied(std::string_view name) { return !name.starts_with("security."); }

// The names of `fd`'s extended attributes, each ended by a zero byte.
// False when they cannot be listed; an empty list where the file system
// keeps none.
bool AttributeNames(int fd, std::vector<char>& names, Error& error) {
  names.clear();
  for (;;) {
    const ssize_t size = Sys(Call::Attributes, [&] { return ::flistxattr(fd, nullptr, 0); });
    if (size < 0) return errno == ENOTSUP || SystemFailure(error);
    names.resize(static_cast<size_t>(size));
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return SystemFailure(error);  // ERANGE: it grew meanwhile
  }
}

// Copies one attribute; false when it cannot be read or set.
bool CopyAttribute(int from, int to, const char* name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
    if (size < 0) return errno == ENODATA;  // gone meanwhile: nothing to copy
    std::vector<char> value(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    return Sys(Call::Attributes, [&] { return ::fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0); }) == 0;
  }
}

// Whether `name` is among `names`, each ended by a zero byte.
bool Listed(const std::vector<char>& names, std::string_view name) {
  for (size_t at = 0; at < names.size(); at += std::char_traits<char>::length(names.data() + at) + 1) {
    if (std::string_view(names.data() + at) == name) return true;
  }
  return false;
}

}  // namespace

bool File::CopyPermissionsFrom(const File& from, Error& error) {
  const int in = Fd(from.handle_);
  const int out = Fd(handle_);
  struct stat st {};
  if (Sys(Call::Status, [&] { return ::fstat(in, &st); }) != 0) return SystemFailure(error);
  mode_t mode = st.st_mode & 07777;
  if (Sys(Call::Attributes, [&] { return ::fchown(out, st.st_uid, st.st_gid); }) != 0) {
    // The group alone where allowed; without the owner, no special bits.
    Sys(Call::Attributes, [&] { return ::fchown(out, static_cast<uid_t>(-1), st.st_gid); });
    mode &= 0777;
  }
  if (Sys(Call::Attributes, [&] { return ::fchmod(out, mode); }) != 0) return SystemFailure(error);
  // After the permission bits: an access control list sets them again as it
  // has them.
  Error ignored;
  std::vector<char> names;
  bool whole = AttributeNames(in, names, ignored);
  for (size_t at = 0; at < names.size(); at += std::char_traits<char>::length(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (Copied(name) && !CopyAttribute(in, out, name)) whole = false;
  }
  // What the new file has that `from` has not: what its folder gave it (a
  // default access control list gives every new file one, which may open
  // it to more users than `from`).
  std::vector<char> own;
  bool removed = false;
  whole = whole && AttributeNames(out, own, ignored);
  for (size_t at = 0; whole && at < own.size(); at += std::char_traits<char>::length(own.data() + at) + 1) {
    const std::string_view name(own.data() + at);
    if (!Copied(name) || Listed(names, name)) continue;
    removed = true;
    if (Sys(Call::Attributes, [&] { return ::fremovexattr(out, own.data() + at); }) != 0 && errno != ENODATA) {
      whole = false;
    }
  }
  // The permission bits once more where an inherited list went (it had
  // set the group's bits as its mask).
  if (whole && (!removed || Sys(Call::Attributes, [&] { return ::fchmod(out, mode); }) == 0)) return true;
  return Sys(Call::Attributes, [&] { return ::fchmod(out, mode & 0700); }) == 0 || SystemFailure(error);
}

}  // namespace os
