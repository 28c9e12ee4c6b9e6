// The floor of "qmt apply --all": the same durable work on the same target
// by the shortest way, without a project, a plan or a check. Reads the old
// byte at each offset, writes the same journal (made without a name, held,
// flushed, linked beside the target as TARGET.qmt-journal, its folder
// flushed), writes 0 at each offset one byte at a time, flushes the target,
// removes the journal and flushes its folder again.
//
//   apply_floor TARGET OFFSET...
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "patcher/journal.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void Sync(int fd, const std::string& what) {
  if (::fsync(fd) != 0) Fail(what);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: apply_floor TARGET OFFSET...\n");
    return 2;
  }
  const std::string target = argv[1];
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) Fail(target);
  JournalContent content;
  content.target = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  content.size = st.st_size;
  content.began = static_cast<int64_t>(std::time(nullptr));
  for (int i = 2; i < argc; ++i) {
    const int64_t offset = std::strtoll(argv[i], nullptr, 10);
    unsigned char old = 0;
    if (::pread(fd, &old, 1, offset) != 1) Fail("reading " + target);
    content.writes.push_back({offset, old, 0});
  }

  const std::string journal = target + ".qmt-journal";
  const std::string folder = target.substr(0, target.rfind('/') + 1) + ".";
  const std::string bytes = EncodeJournal(content);
  const int j = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (j < 0 || ::flock(j, LOCK_EX | LOCK_NB) != 0) Fail(folder);
  if (::pwrite(j, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) Fail(journal);
  Sync(j, journal);
  const std::string self = "/proc/self/fd/" + std::to_string(j);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, journal.c_str(), AT_SYMLINK_FOLLOW) != 0) Fail(journal);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail(folder);
  Sync(dir, folder);

  for (const JournalWrite& w : content.writes) {
    if (::pwrite(fd, &w.value, 1, w.offset) != 1) Fail("writing " + target);
  }
  Sync(fd, target);

  if (::unlink(journal.c_str()) != 0) Fail(journal);
  Sync(dir, folder);
  ::close(dir);
  ::close(j);
  ::close(fd);
  return 0;
}
