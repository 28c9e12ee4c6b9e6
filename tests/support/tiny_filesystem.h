#pragma once
// A tmpfs of a few pages to fill up, for the faults of a full filesystem.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "scratch_folder.h"

namespace qmt_test {

// A tmpfs of a few pages mounted on a scratch folder for the length of a
// test; Mounted() is false where mounting is not allowed.
class TinyFilesystem {
public:
  explicit TinyFilesystem(size_t bytes) {
    if (::geteuid() != 0) return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("qmt-tiny", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~TinyFilesystem() {
    if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  TinyFilesystem(const TinyFilesystem&) = delete;
  TinyFilesystem& operator=(const TinyFilesystem&) = delete;

  bool Mounted() const { return mounted_; }
  std::string operator/(const std::string& name) const { return folder_ / name; }

  // Fills the free space with one file, then frees `leave` bytes of it.
  bool Fill(size_t leave) {
    const std::string filler = folder_ / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    off_t size = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n <= 0) break;
      size += n;
    }
    const bool ok = size >= static_cast<off_t>(leave) && ::ftruncate(fd, size - static_cast<off_t>(leave)) == 0;
    ::close(fd);
    return ok;
  }

private:
  ScratchFolder folder_{"qmt-tiny"};
  bool mounted_ = false;
};

}  // namespace qmt_test
