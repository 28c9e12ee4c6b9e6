// diff: every offset where two files differ, as authors find a flag: save,
// do one thing in the game, save again, compare. Both files are read side
// by side a piece at a time, so memory stays the same whatever their sizes.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/json.h"
#include "cli/project_load.h"
#include "cli/recover.h"
#include "cli/refs.h"
#include "cli/shown_text.h"
#include "os/os.h"

namespace {

constexpr size_t PieceBytes = size_t{256} << 10;

// One side of the comparison: a regular file read in pieces, up to the
// size it had when it was opened.
class Side {
public:
  // False with the message in `error`.
  bool Open(const std::string& path, std::string& error) {
    path_ = path;
    os::Error e;
    if (!file_.OpenRegularForReading(path, e)) {
      error = CannotOpenMessage(path, e.reason);
      return false;
    }
    size_ = static_cast<uint64_t>(file_.Info().size);
    return true;
  }
  uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }
  // Fills `buffer` with the next bytes, as many as `want` or up to the end;
  // false with the message in `error`.
  bool Read(char* buffer, size_t want, size_t& got, std::string& error) {
    want = static_cast<size_t>(std::min<uint64_t>(want, size_ - done_));
    got = 0;
    while (got < want) {
      size_t n = 0;
      os::Error e;
      if (!file_.ReadAt(static_cast<int64_t>(done_ + got), buffer + got, want - got, n, e) || n == 0) {
        error = "cannot read " + QuotedPath(path_) + ": " + (n == 0 && e.reason.empty() ? "the file shrank while it was read" : e.reason);
        return false;
      }
      got += n;
    }
    done_ += got;
    return true;
  }

private:
  std::string path_;
  os::File file_;
  uint64_t size_ = 0;
  uint64_t done_ = 0;
};

// The flags declared at each offset, as each line shows them.
struct FlagsAt {
  std::string text;                // "  0:1 Items/Potion; 1:0 Story/Chapter"
  std::vector<std::string> refs;  // "0:1", "1:0"
};

std::map<int64_t, FlagsAt> FlagsByOffset(const ProjectView& project) {
  std::map<int64_t, FlagsAt> flags;
  for (size_t p = 0; p < project.pages.size(); ++p) {
    for (size_t f = 0; f < project.pages[p].flags.size(); ++f) {
      FlagsAt& at = flags[project.pages[p].flags[f].offset];
      const std::string ref = std::to_string(p) + ":" + std::to_string(f);
      at.text += (at.refs.empty() ? "  " : "; ") + ref + " " +
                 FlagDisplayName(project, {static_cast<int>(p), static_cast<int>(f)});
      at.refs.push_back(ref);
    }
  }
  return flags;
}

// Writes the listing, text or JSON, through one buffer of its own (each
// line is a few formatted numbers: going through stdio for each would cost
// more than the comparing).
class Listing {
public:
  Listing(const DiffOptions& o, const std::map<int64_t, FlagsAt>& flags, const Side& oldSide,
          const Side& newSide)
      : o_(o), flags_(flags), json_(stdout) {
    if (!o.json) return;
    json_.BeginObject();
    for (const Side* side : {&oldSide, &newSide}) {
      json_.Key(side == &oldSide ? "old" : "new").BeginObject();
      json_.Key("path").Path(side->Path()).Key("size").Number(static_cast<int64_t>(side->Size()));
      json_.EndObject();
    }
    json_.Key("changes").BeginArray();
  }

  // One differing offset; -1 for a byte past the end of that file.
  void Change(uint64_t offset, int oldByte, int newByte) {
    if ((o_.oldValue && *o_.oldValue != oldByte) || (o_.newValue && *o_.newValue != newByte)) return;
    ++listed_;
    const FlagsAt* at = nullptr;
    if (!flags_.empty()) {
      const auto it = flags_.find(static_cast<int64_t>(offset));
      if (it != flags_.end()) at = &it->second;
    }
    if (o_.json) {
      JsonChange(offset, oldByte, newByte, at);
      return;
    }
    if (used_ + 128 > sizeof buffer_) Flush();
    Number(offset, 10);
    Put(" (0x");
    Number(offset, 16);
    Put("): ");
    Byte(oldByte);
    Put(" -> ");
    Byte(newByte);
    if (at) {
      Flush();
      std::fwrite(at->text.data(), 1, at->text.size(), stdout);
    }
    Put("\n");
  }

  uint64_t Listed() const { return listed_; }

  void Finish() {
    Flush();
    if (o_.json) {
      json_.EndArray().EndObject();
      std::fputc('\n', stdout);
    }
  }

private:
  void JsonChange(uint64_t offset, int oldByte, int newByte, const FlagsAt* at) {
    json_.BeginObject().Key("offset").Number(static_cast<int64_t>(offset));
    for (const auto& [key, value] : {std::pair("old", oldByte), std::pair("new", newByte)}) {
      json_.Key(key);
      if (value < 0) {
        json_.Null();
      } else {
        json_.Number(value);
      }
    }
    json_.Key("flags").BeginArray();
    if (at) {
      for (const std::string& ref : at->refs) json_.String(ref);
    }
    json_.EndArray().EndObject();
  }
  void Put(std::string_view s) {
    std::memcpy(buffer_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  void Number(uint64_t n, int base) {
    used_ = static_cast<size_t>(std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, n, base).ptr - buffer_);
  }
  void Byte(int b) {
    if (b < 0) {
      Put("none");
    } else {
      Number(static_cast<uint64_t>(b), 10);
    }
  }
  void Flush() {
    std::fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
  }

  const DiffOptions& o_;
  const std::map<int64_t, FlagsAt>& flags_;
  JsonWriter json_;
  uint64_t listed_ = 0;
  char buffer_[64 << 10];
  size_t used_ = 0;
};

// Lists the differing bytes of two pieces of equal length that start at
// `base`, a machine word at a time where they agree.
void ComparePieces(const char* a, const char* b, size_t n, uint64_t base, Listing& listing) {
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t x = 0;
      uint64_t y = 0;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x == y) {
        i += 8;
        continue;
      }
    }
    const size_t end = std::min(n, i + 8);
    for (; i < end; ++i) {
      if (a[i] != b[i]) {
        listing.Change(base + i, static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]));
      }
    }
  }
}

}  // namespace

int RunDiff(const DiffOptions& o) {
  std::map<int64_t, FlagsAt> flags;
  if (o.withProject) {
    ProjectView project;
    if (!LoadProjectFile(o.project, project)) return ExitDiffTrouble;
    flags = FlagsByOffset(project);
  }
  WarnOfJournal(o.oldPath);
  if (o.newPath != o.oldPath) WarnOfJournal(o.newPath);
  Side sides[2];
  std::string error;
  if (!sides[0].Open(o.oldPath, error) || !sides[1].Open(o.newPath, error)) {
    PrintError("qmt: " + error);
    return ExitDiffTrouble;
  }
  const auto buffers = std::make_unique<char[]>(2 * PieceBytes);
  char* const piece[2] = {buffers.get(), buffers.get() + PieceBytes};
  const auto listing = std::make_unique<Listing>(o, flags, sides[0], sides[1]);
  uint64_t offset = 0;
  for (;;) {
    size_t got[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
      if (!sides[s].Read(piece[s], PieceBytes, got[s], error)) {
        listing->Finish();
        PrintError("qmt: " + error);
        return ExitDiffTrouble;
      }
    }
    if (got[0] == 0 && got[1] == 0) break;
    const size_t both = std::min(got[0], got[1]);
    ComparePieces(piece[0], piece[1], both, offset, *listing);
    // Past the end of the shorter file, every byte of the longer differs.
    for (size_t i = both; i < got[0]; ++i) listing->Change(offset + i, static_cast<unsigned char>(piece[0][i]), -1);
    for (size_t i = both; i < got[1]; ++i) listing->Change(offset + i, -1, static_cast<unsigned char>(piece[1][i]));
    offset += std::max(got[0], got[1]);
  }
  listing->Finish();
  return listing->Listed() > 0 ? ExitDiffFound : ExitOk;
}
