#include "patcher/journal.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

constexpr const char* Suffix = ".qmt-journal";
constexpr const char* FirstLine = "qmt journal 1\n";
// A journal larger than this is no journal of ours (4 Mi writes' worth).
constexpr size_t MostBytes = size_t{128} << 20;
// The most bytes of a target's name that a journal's name in the state
// folder takes, so that the name stays within the file systems' 255.
constexpr size_t NameBytes = 160;

uint32_t Crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string Hex(const std::string& bytes) {
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char ch : bytes) {
    hex += Digits[static_cast<unsigned char>(ch) >> 4];
    hex += Digits[static_cast<unsigned char>(ch) & 0xF];
  }
  return hex.empty() ? "-" : hex;
}

bool FromHex(std::string_view hex, std::string& bytes) {
  bytes.clear();
  if (hex == "-") return true;
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc{} || end != hex.data() + i + 2) return false;
    bytes += static_cast<char>(value);
  }
  return true;
}

// Reads the words of one line "KEY W1 W2 ..." from `text` at `at`.
class Lines {
public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::vector<std::string_view>& words) {
    words.clear();
    const size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) return false;
    std::string_view line = text_.substr(at_, end - at_);
    at_ = end + 1;
    for (size_t i = 0; i <= line.size();) {
      const size_t space = std::min(line.find(' ', i), line.size());
      words.push_back(line.substr(i, space - i));
      i = space + 1;
    }
    return true;
  }

private:
  std::string_view text_;
  size_t at_ = 0;
};

template <class T>
bool Number(std::string_view word, T& value) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc{} && end == word.data() + word.size() && !word.empty();
}

}  // namespace

std::string EncodeJournal(const JournalContent& c) {
  std::string text = FirstLine;
  text += "target " + std::to_string(c.target.volume) + " " + std::to_string(c.target.index) + "\n";
  text += "size " + std::to_string(c.size) + "\n";
  text += "began " + std::to_string(c.began) + "\n";
  text += "temporary " + Hex(c.temporary) + "\n";
  text += "writes " + std::to_string(c.writes.size()) + "\n";
  for (const JournalWrite& w : c.writes) {
    text += std::to_string(w.offset) + " " + (w.old ? std::to_string(*w.old) : "-") + " " + std::to_string(w.value) + "\n";
  }
  char sum[24];
  std::snprintf(sum, sizeof sum, "sum %08x\n", Crc32(text));
  return text + sum;
}

bool DecodeJournal(const std::string& bytes, JournalContent& c, std::string& error) {
  c = JournalContent{};
  error = "not a journal of qmt";
  if (!bytes.starts_with(FirstLine)) return false;
  error = "the journal is damaged";
  const size_t sumAt = bytes.rfind("sum ");
  if (sumAt == std::string::npos || sumAt == 0 || bytes[sumAt - 1] != '\n' || !bytes.ends_with("\n")) return false;
  uint32_t sum = 0;
  const std::string_view sumText(bytes.data() + sumAt + 4, bytes.size() - sumAt - 5);
  const auto [end, ec] = std::from_chars(sumText.data(), sumText.data() + sumText.size(), sum, 16);
  if (ec != std::errc{} || end != sumText.data() + sumText.size() || sum != Crc32(bytes.substr(0, sumAt))) {
    error = "the journal is damaged (its checksum does not hold)";
    return false;
  }
  Lines lines(std::string_view(bytes).substr(0, sumAt));
  std::vector<std::string_view> w;
  size_t count = 0;
  lines.Next(w);  // the first line, checked above
  if (!lines.Next(w) || w.size() != 3 || w[0] != "target" || !Number(w[1], c.target.volume) ||
      !Number(w[2], c.target.index) || !lines.Next(w) || w.size() != 2 || w[0] != "size" || !Number(w[1], c.size) ||
      c.size < 0 || !lines.Next(w) || w.size() != 2 || w[0] != "began" || !Number(w[1], c.began) || !lines.Next(w) ||
      w.size() != 2 || w[0] != "temporary" || !FromHex(w[1], c.temporary) || !lines.Next(w) || w.size() != 2 ||
      w[0] != "writes" || !Number(w[1], count)) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    JournalWrite write;
    int old = 0;
    int value = 0;
    if (!lines.Next(w) || w.size() != 3 || !Number(w[0], write.offset) || write.offset < 0 ||
        (w[1] != "-" && (!Number(w[1], old) || old < 0 || old > 255)) || !Number(w[2], value) || value < 0 ||
        value > 255) {
      return false;
    }
    if (w[1] != "-") write.old = old;
    write.value = static_cast<unsigned char>(value);
    c.writes.push_back(write);
  }
  if (lines.Next(w)) return false;
  error.clear();
  return true;
}

std::string JournalTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
#ifdef _WIN32
  // The C run-time's gmtime keeps its result per thread.
  if (const std::tm* utc = std::gmtime(&t)) {
    tm = *utc;
  } else {
    return "at an unknown time";
  }
#else
  if (gmtime_r(&t, &tm) == nullptr) return "at an unknown time";
#endif
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

std::string JournalBeside(const std::string& path) { return path + Suffix; }

std::string JournalInStateFolder(const std::string& path, const os::FileId& id) {
  std::string name = os::SplitPath(path).second.substr(0, NameBytes);
  char identity[48];
  std::snprintf(identity, sizeof identity, ".%llx-%llx", static_cast<unsigned long long>(id.volume),
                static_cast<unsigned long long>(id.index));
  return os::EntryPath(os::StateFolder(), name + identity + Suffix);
}

std::string BackupTemporaryFor(const std::string& journal) { return "." + os::SplitPath(journal).second + "-backup"; }

namespace {

// The name a new journal is made under where the system makes no file
// without a name.
std::string SpareFor(const std::string& journal) {
  const auto [folder, name] = os::SplitPath(journal);
  return os::EntryPath(folder, "." + name + ".new");
}

// Whether a journal cannot be made in a folder as such (permissions, a
// read-only or full file system, a name too long), so that the state
// folder may take it, rather than failed.
bool TakesNoNewFile(int number) {
#ifdef EDQUOT
  if (number == EDQUOT) return true;
#endif
  return number == EACCES || number == EPERM || number == EROFS || number == ENOSPC || number == ENAMETOOLONG;
}

// Whether looking for a journal at `path` failed only because none can be there.
bool NoneCanBeThere(int number) { return number == ENOENT || number == ENOTDIR || number == ENAMETOOLONG; }

}  // namespace

bool Journal::WriteAs(const std::string& name, bool backup, JournalContent& content, os::Error& error) {
  file_ = std::make_unique<os::HeldFile>();
  if (!file_->Create(os::SplitPath(name).first, SpareFor(name), error)) return false;
  content.temporary = backup ? BackupTemporaryFor(name) : "";
  const std::string bytes = EncodeJournal(content);
  return file_->Contents().WriteAt(0, bytes.data(), bytes.size(), error) && file_->Contents().Flush(error) &&
         file_->Name(name, error);
}

bool Journal::Write(const std::string& path, bool backup, JournalContent& content, std::string& error, int& number) {
  os::Error e;
  std::string name = JournalBeside(path);
  bool written = WriteAs(name, backup, content, e);
  // Where the target's folder takes no journal, the state folder does.
  if (const std::string state = os::StateFolder(); !written && TakesNoNewFile(e.number) && !state.empty()) {
    os::Error stateError;
    if (os::MakeFolders(state, stateError)) {
      name = JournalInStateFolder(path, content.target);
      written = WriteAs(name, backup, content, e);
    }
  }
  if (written) return true;
  file_.reset();
  number = e.number;
  error = e.number == EBUSY || e.number == EEXIST ? "another qmt is at work on it"
                                                   : "cannot write its journal " + name + ": " + e.reason;
  return false;
}

namespace {

// Removes the spare of the journal `name` that a process which ended left
// (where the system makes no file without a name); one held is another
// run's.
void RemoveLeftSpare(const std::string& name) {
  os::HeldFile spare;
  os::HeldFile::Found found;
  os::Error e;
  if (spare.Open(SpareFor(name), found, e) && found == os::HeldFile::Found::Held) spare.Remove(e);
}

}  // namespace

bool Journal::Find(const std::string& path, os::HeldFile::Found& found, std::string& error) {
  os::Error e;
  os::PathInfo info;
  const bool known = os::Inspect(path, info, e) && info.exists;
  // An apply writes no journal for a device without data; on Windows a
  // device's name with any ending names the device again (NUL.qmt-journal
  // is NUL).
  if (known && info.kind != os::Kind::Regular && info.kind != os::Kind::Disk) {
    found = os::HeldFile::Found::Nothing;
    return true;
  }
  file_ = std::make_unique<os::HeldFile>();
  const std::string beside = JournalBeside(path);
  if (!file_->Open(beside, found, e) && !NoneCanBeThere(e.number)) {
    error = beside + ": " + e.reason;
    return false;
  }
  if (found == os::HeldFile::Found::Nothing) RemoveLeftSpare(beside);
  if (found != os::HeldFile::Found::Nothing || os::StateFolder().empty()) return true;
  if (!known) return true;  // the target's own open tells why
  const std::string state = JournalInStateFolder(path, info.id);
  // A state folder that cannot be looked into holds none of this user's.
  if (!file_->Open(state, found, e) && !NoneCanBeThere(e.number) && e.number != EACCES) {
    error = state + ": " + e.reason;
    return false;
  }
  if (found == os::HeldFile::Found::Nothing) RemoveLeftSpare(state);
  return true;
}

bool Journal::Read(JournalContent& content, std::string& error) {
  std::string bytes;
  char buffer[65536];
  os::Error e;
  for (size_t got = 0;; bytes.append(buffer, got)) {
    if (!file_->Contents().ReadAt(static_cast<int64_t>(bytes.size()), buffer, sizeof buffer, got, e)) {
      error = e.reason;
      return false;
    }
    if (got == 0) break;
    if (bytes.size() > MostBytes) {
      error = "not a journal of qmt";
      return false;
    }
  }
  return DecodeJournal(bytes, content, error);
}

const std::string& Journal::Path() const {
  static const std::string none;
  return file_ ? file_->Path() : none;
}

bool Journal::Remove(std::string& error) {
  if (!file_) return true;
  os::Error e;
  if (file_->Remove(e, SpareFor(Path()))) return true;
  error = e.reason;
  return false;
}
