#include "text/string_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "os/os.h"
#include "text/exceptions.h"

namespace {

// Reads are this long, so that a zero byte stops the reading soon after it.
constexpr size_t ReadChunkBytes = size_t{256} << 10;
// The first block for a file's bytes holds at most this much; a larger file
// grows it as it is read, so a file whose stated size is huge but whose text
// ends early (a sparse file) never takes memory for the rest.
constexpr size_t FirstBlockBytes = size_t{64} << 20;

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

// Calls put(line) for each line of `bytes`, which hold no zero byte. The
// next LF and the next CR are each looked for only once the cutting has
// passed the last one found, with memchr: with a byte-by-byte loop instead,
// "qmt check" on a 256 MiB project of document lines took 4.8 times as long
// as reading the file and counting its lines, against 2.4 times. A CR is
// looked for only where one may end a line alone (`loneCr`); elsewhere each
// CR is dropped with the LF after it. That spares a file of LF lines a
// search through all its bytes for a CR that is not there ("qmt check" on
// 256 MiB: 1.45 instead of 1.69 times the processor time of the floor) and
// a file of CR LF lines a memchr call a line (64 MiB: 1.40 against 1.46).
template <class Put>
void CutLines(std::string_view bytes, bool loneCr, Put put) {
  if (bytes.empty()) return;  // its data may be null, which memchr must not see
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  const auto next = [end](const char* from, char c) {
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* lf = next(p, '\n');
  const char* cr = loneCr ? next(p, '\r') : end;
  while (p < end) {
    const char* stop = std::min(lf, cr);
    const char* lineEnd = !loneCr && stop > p && stop[-1] == '\r' ? stop - 1 : stop;
    put(std::string_view(p, static_cast<size_t>(lineEnd - p)));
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

// The line ends of a text, counted while each piece read is in the cache.
struct LineEndCount {
  size_t lf = 0;
  size_t cr = 0;
  size_t crlf = 0;  // CR LF pairs, each one line end

  size_t LineEnds() const { return lf + cr - crlf; }
  bool LoneCr() const { return cr > crlf; }

  // Counts the line ends of `bytes`, which follow the byte `before` of the
  // same text ('\0' at its start). The sums are kept per 64 bytes in a loop
  // the compiler turns into vector instructions: counted with a memchr call
  // per line end instead, "qmt check" on 256 MiB took 2.37 instead of 2.15
  // times the processor time of the floor.
  void Add(std::string_view bytes, char before) {
    if (bytes.empty()) return;
    crlf += before == '\r' && bytes[0] == '\n';
    const size_t crBefore = cr;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 64; p += 64) {
      unsigned char blockLf = 0;  // at most 64 each: a byte holds the sum
      unsigned char blockCr = 0;
      for (int i = 0; i < 64; ++i) {
        blockLf += p[i] == '\n';
        blockCr += p[i] == '\r';
      }
      lf += blockLf;
      cr += blockCr;
    }
    for (; p < end; ++p) {
      lf += *p == '\n';
      cr += *p == '\r';
    }
    // The pairs in `bytes` are counted only where it holds a CR, so that a
    // file of LF lines is gone over once: "qmt check" on 256 MiB took 135
    // instead of 141 ms of user time.
    if (cr == crBefore) return;
    for (p = bytes.data() + 1; end - p >= 64; p += 64) {
      unsigned char blockCrLf = 0;
      for (int i = 0; i < 64; ++i) blockCrLf += (p[i] == '\n') & (p[i - 1] == '\r');
      crlf += blockCrLf;
    }
    for (; p < end; ++p) crlf += (*p == '\n') & (p[-1] == '\r');
  }
};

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

void TStringList::AppendLines(std::string_view bytes, bool loneCr) {
  CutLines(bytes, loneCr, [&](std::string_view line) { lines_.push_back(line); });
}

void TStringList::Share(const std::shared_ptr<const void>& owner) {
  if (owner != text_.owner && std::find(shared_.begin(), shared_.end(), owner) == shared_.end()) {
    shared_.push_back(owner);
  }
}

void TStringList::AddText(const SharedText& text, std::string_view part) {
  if (part.empty()) return;
  Share(text.owner);
  AppendLines(part, text.loneCr);
}

void TStringList::AddLines(const TStringList& from, int first, int n) {
  if (n <= 0) return;
  Share(from.text_.owner);
  const auto begin = from.lines_.begin() + first;
  lines_.insert(lines_.end(), begin, begin + n);
}

void TStringList::SetText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  Block block;
  block.Resize(bytes.size());
  if (!bytes.empty()) std::memcpy(block.data(), bytes.data(), bytes.size());
  LineEndCount ends;
  ends.Add(std::string_view(block.data(), bytes.size()), '\0');
  const char* data = block.data();
  Cut({std::string_view(data, bytes.size()), block.Share(), ends.LoneCr()}, ends.LineEnds());
}

void TStringList::LoadFromFile(const std::string& path) {
  // Only a regular file whose size means something is read, without
  // waiting on a FIFO.
  os::File file;
  os::Error error;
  if (!file.OpenRegularForReading(path, error)) throw EFOpenError(path, error.reason);

  // The size it has now is all that is read: a file that another program
  // appends to meanwhile is not chased.
  const size_t size = static_cast<size_t>(file.Info().size);
  Block block;
  size_t capacity = 0;
  size_t used = 0;
  LineEndCount ends;
  while (used < size) {
    if (used == capacity) {
      capacity = std::min(size, std::max(capacity * 2, FirstBlockBytes));
      block.Resize(capacity);
    }
    size_t n = 0;
    if (!file.ReadAt(static_cast<int64_t>(used), block.data() + used, std::min(capacity - used, ReadChunkBytes), n,
                     error)) {
      throw EFOpenError(path, error.reason);
    }
    if (n == 0) break;  // the file shrank meanwhile
    const void* zero = std::memchr(block.data() + used, '\0', n);
    const size_t kept = zero ? static_cast<size_t>(static_cast<const char*>(zero) - block.data()) - used : n;
    ends.Add(std::string_view(block.data() + used, kept), used > 0 ? block.data()[used - 1] : '\0');
    used += kept;
    if (zero) break;
  }
  if (used < capacity) block.Resize(used);
  const char* data = block.data();
  Cut({std::string_view(data, used), block.Share(), ends.LoneCr()}, ends.LineEnds());
}

void TStringList::Cut(SharedText text, size_t lineEnds) {
  Clear();
  text_ = std::move(text);
  lines_.reserve(lineEnds + 1);
  AppendLines(text_.bytes, text_.loneCr);
}
