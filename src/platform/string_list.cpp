#include "platform/string_list.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/exceptions.h"

namespace {

// Reads are this long, so that a zero byte stops the reading soon after it.
constexpr size_t ReadChunkBytes = size_t{256} << 10;
// The first block for a file's bytes holds at most this much; a larger file
// grows it as it is read, so a file whose stated size is huge but whose text
// ends early (a sparse file) never takes memory for the rest.
constexpr size_t FirstBlockBytes = size_t{64} << 20;

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

// Bytes from malloc, so that a block can grow and shrink with realloc (which
// moves large blocks without copying them).
class Block {
public:
  ~Block() { std::free(data_); }
  char* data() const { return data_; }
  void Resize(size_t bytes) {
    void* p = std::realloc(data_, std::max<size_t>(bytes, 1));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
  }
  // Hands the bytes over to a shared owner that frees them.
  std::shared_ptr<const void> Share() {
    std::shared_ptr<const void> owner(data_, [](const void* p) { std::free(const_cast<void*>(p)); });
    data_ = nullptr;
    return owner;
  }

private:
  char* data_ = nullptr;
};

// Files of these file systems state sizes that say nothing of their content
// (0 for /proc/self/pagemap, which runs on for hundreds of GiB).
bool SizeIsMeaningful(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  return fs.f_type != PROC_SUPER_MAGIC && fs.f_type != SYSFS_MAGIC;
}

// Calls put(line) for each line of `bytes`, which hold no zero byte. The
// next LF and the next CR are each looked for only once the cutting has
// passed the last one found, with memchr: with a byte-by-byte loop instead,
// "qmt check" on a 256 MiB project of document lines took 4.8 times as long
// as reading the file and counting its lines, against 2.4 times.
template <class Put>
void CutLines(std::string_view bytes, Put put) {
  if (bytes.empty()) return;  // its data may be null, which memchr must not see
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  const auto next = [end](const char* from, char c) {
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* lf = next(p, '\n');
  const char* cr = next(p, '\r');
  while (p < end) {
    const char* stop = std::min(lf, cr);
    put(std::string_view(p, static_cast<size_t>(stop - p)));
    if (stop == end) break;
    p = stop + 1;
    if (stop == cr) {
      if (p == lf && lf < end) lf = next(++p, '\n');  // CR LF ends one line
      cr = next(p, '\r');
    } else {
      lf = next(p, '\n');
    }
  }
}

// The LF and CR bytes of `bytes`: one more is the most lines they can hold.
size_t CountLineEnds(std::string_view bytes) {
  size_t n = 0;
  for (const char c : {'\n', '\r'}) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
      if (!hit) break;
      ++n;
      p = static_cast<const char*>(hit) + 1;
    }
  }
  return n;
}

}  // namespace

int TStringList::Add(std::string_view s) {
  lines_.push_back(added_.emplace_back(s));
  return Count() - 1;
}

void TStringList::Clear() {
  std::vector<std::string_view>().swap(lines_);
  text_ = {};
  shared_.clear();
  added_.clear();
}

void TStringList::AppendLines(std::string_view bytes) {
  CutLines(bytes, [&](std::string_view line) { lines_.push_back(line); });
}

void TStringList::AddText(const SharedText& text, std::string_view part) {
  if (part.empty()) return;
  if (text.owner != text_.owner && std::find(shared_.begin(), shared_.end(), text.owner) == shared_.end()) {
    shared_.push_back(text.owner);
  }
  AppendLines(part);
}

void TStringList::SetText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  Block block;
  block.Resize(bytes.size());
  if (!bytes.empty()) std::memcpy(block.data(), bytes.data(), bytes.size());
  const char* data = block.data();
  Clear();
  text_ = {std::string_view(data, bytes.size()), block.Share()};
  lines_.reserve(CountLineEnds(text_.bytes) + 1);
  AppendLines(text_.bytes);
}

void TStringList::LoadFromFile(const std::string& path) {
  // A zero byte would silently open a different, shorter path.
  if (path.find('\0') != std::string::npos) throw EFOpenError(path);
  // Non-blocking, so that opening a FIFO cannot wait for a writer; no
  // controlling terminal from a terminal device. Only a regular file is read.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) throw EFOpenError(path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !SizeIsMeaningful(fd.get())) {
    throw EFOpenError(path);
  }

  // The size it has now is all that is read: a file that another program
  // appends to meanwhile is not chased.
  const size_t size = static_cast<size_t>(st.st_size);
  Block block;
  size_t capacity = 0;
  size_t used = 0;
  size_t lineEnds = 0;  // counted while the bytes just read are in the cache
  while (used < size) {
    if (used == capacity) {
      capacity = std::min(size, std::max(capacity * 2, FirstBlockBytes));
      block.Resize(capacity);
    }
    const ssize_t n = ::read(fd.get(), block.data() + used, std::min(capacity - used, ReadChunkBytes));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFOpenError(path);
    }
    if (n == 0) break;  // the file shrank meanwhile
    const void* zero = std::memchr(block.data() + used, '\0', static_cast<size_t>(n));
    const size_t kept = zero ? static_cast<size_t>(static_cast<const char*>(zero) - block.data()) - used
                             : static_cast<size_t>(n);
    lineEnds += CountLineEnds(std::string_view(block.data() + used, kept));
    used += kept;
    if (zero) break;
  }
  // A file that states no size but has content is of unknown size.
  if (size == 0) {
    char byte;
    ssize_t n;
    do {
      n = ::read(fd.get(), &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 0) throw EFOpenError(path);
  }
  if (used < capacity) block.Resize(used);

  const char* data = block.data();
  Clear();
  text_ = {std::string_view(data, used), block.Share()};
  lines_.reserve(lineEnds + 1);
  AppendLines(text_.bytes);
}
