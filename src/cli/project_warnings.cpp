/*
 * Carries out the checks of WarningObserver: the loader calls its hooks as it walks the file, and
 * each hook looks at the lines it names and records a Diagnostic. LinesRead must come first,
 * because every other hook reads its lines through the TStringList it keeps, and Finish comes
 * last: it drops that pointer, adds the file-wide warnings only for a file that loaded, and sorts.
 * The name and offset hooks keep the lines and offsets seen so far to find duplicates, while
 * ShownText and ShownTexts gather the evidence about the text encoding across every shown text.
 * TextAfterZero is apart from the walk: it reads the file on disk past the zero byte where the
 * loader stopped.
 */
#include "cli/project_warnings.h"

#include <algorithm>
#include <array>

#include "cli/output.h"
#include "cli/shown_text.h"
#include "os/os.h"
#include "text/utf8.h"
#include "text/cp932.h"
#include "text/string_list.h"
#include "project/tables.h"

namespace {

// Compared byte for byte with a whole line, so " #tab" or "#TAB" does not match.
constexpr std::array<std::string_view, 5> DirectiveWords = {"#title", "#copy", "#tab", "#doc", "#end"};

bool IsDirectiveWord(std::string_view line) {
  return std::find(DirectiveWords.begin(), DirectiveWords.end(), line) != DirectiveWords.end();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips only spaces and tabs from both ends; other whitespace stays.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only A to Z are folded, so bytes of 0x80 or more, such as CP932 lead bytes, are never changed.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The directive a line that is none looks like ("#tab" for " #Tab"), or
// nothing.
std::string_view NearDirective(std::string_view line) {
  const std::string_view core = TrimBlanks(line);
  // Holds "#eodoc" too, which DirectiveWords lacks, so a misspelt end of document is caught as
  // well; IgnoredLine deals with an exact "#eodoc" before it calls this.
  for (std::string_view word : {"#title", "#copy", "#tab", "#doc", "#end", "#eodoc"}) {
    if (EqualsIgnoringAsciiCase(core, word)) return word;
  }
  return {};
}

std::string Quoted(std::string_view bytes) { return "\"" + ShownName(bytes) + "\""; }

std::string FlagNumber(int page, int flag) { return std::to_string(page) + ":" + std::to_string(flag); }

}  // namespace

// The loader's line numbers are 0-based indices into lines_; this works only between LinesRead and
// Finish.
std::string_view WarningObserver::Line(int line) const { return lines_->Line(line); }

void WarningObserver::Warn(int line, const char* code, std::string message) {
  // Stores line + 1, so warnings carry 1-based lines and 0 stays free for warnings about the whole
  // file.
  warnings_.push_back({line + 1, false, code, std::move(message)});
}

void WarningObserver::LinesRead(const TStringList& lines) {
  lines_ = &lines;
  const std::string_view text = lines.Text().bytes;
  textBytes_ = text.size();
  // Each line but an unended last one ends with a line end.
  const bool lastEnded = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  // With two lines and an unended last one ("a\nb"), zeroLine_ is 1 + 2 - 1 = 2, the line the zero
  // byte sits on; with "a\nb\n" it is 1 + 2 = 3, the line after.
  zeroLine_ = 1 + lines.Count() - (lines.Count() > 0 && !lastEnded ? 1 : 0);
  bom_ = text.starts_with("\xEF\xBB\xBF");
}

void WarningObserver::IgnoredLine(int line) {
  const std::string_view bytes = Line(line);
  if (bytes == "#eodoc") {
    Warn(line, "stray-eodoc", "\"#eodoc\" outside a document section is ignored");
  } else if (const std::string_view word = NearDirective(bytes); !word.empty()) {
    Warn(line, "near-directive",
         Quoted(bytes) + " is ignored: the directive \"" + std::string(word) +
             "\" must stand alone on its line, in lower case, with no blanks around it");
  }
}

void WarningObserver::TakenText(int line) {
  const std::string_view bytes = Line(line);
  // Only the line above tells the two apart: anything other than "#title" there makes this the
  // credit.
  const char* what = Line(line - 1) == "#title" ? "title" : "credit";
  if (IsDirectiveWord(bytes)) {
    Warn(line, "directive-as-text",
         Quoted(bytes) + " is taken as the " + what + ", not read as a directive");
  }
  // TextBufferLength gives how much of the text the window keeps; anything shorter than the line
  // means the rest is dropped.
  if (const size_t kept = TextBufferLength(bytes); kept < bytes.size()) {
    Warn(line, "text-cut",
         std::string("the ") + what + " of " + std::to_string(bytes.size()) + " bytes is cut to " +
             std::to_string(kept));
  }
  ShownText(line, bytes);
}

void WarningObserver::PageName(int line, int page) {
  const std::string_view name = Line(line);
  if (name.starts_with('#')) {
    Warn(line, "hash-page-name",
         "page name " + Quoted(name) + " begins with \"#\": the first non-empty line after \"#tab\" is "
         "always the page name");
  }
  // Compares with every earlier page's name line and warns once, naming the first match; the
  // duplicate's own line is still recorded.
  for (size_t p = 0; p < pageLines_.size(); ++p) {
    if (Line(pageLines_[p]) == name) {
      Warn(line, "duplicate-page-name",
           "page " + std::to_string(page) + " has the name of page " + std::to_string(p) + ", " + Quoted(name));
      break;
    }
  }
  pageLines_.push_back(line);
  // Opens this page's list of flag lines so that FlagName can index flagLines_[page]; this needs
  // pages numbered 0, 1, 2 in call order.
  flagLines_.emplace_back();
  ShownText(line, name);
}

void WarningObserver::FlagName(int line, int page, int flag) {
  const std::string_view name = Line(line);
  if (name.starts_with('#')) {
    Warn(line, "hash-flag-name",
         "flag name " + Quoted(name) + " begins with \"#\": after an empty line in a page section, the next "
         "non-empty line is always a flag name");
  }
  // Duplicate flag names are looked for only within the same page.
  std::vector<int>& flags = flagLines_[static_cast<size_t>(page)];
  for (size_t f = 0; f < flags.size(); ++f) {
    if (Line(flags[f]) == name) {
      Warn(line, "duplicate-flag-name",
           "flag " + FlagNumber(page, flag) + " has the name of flag " + FlagNumber(page, static_cast<int>(f)) +
               ", " + Quoted(name));
      break;
    }
  }
  flags.push_back(line);
  ShownText(line, name);
}

void WarningObserver::FlagOffset(int line, int page, int flag, int32_t offset) {
  // emplace keeps the first flag seen at an offset; a later flag at that offset, in any page, is
  // reported against it.
  const auto [it, first] = offsets_.emplace(offset, std::pair(page, flag));
  if (!first) {
    Warn(line, "duplicate-offset",
         "flag " + FlagNumber(page, flag) + " has the offset " + DecHex(offset) + " of flag " +
             FlagNumber(it->second.first, it->second.second) + "; both write the same byte");
  }
}

void WarningObserver::DocSection(int line, int page, int first, int end, bool closed) {
  // A negative page means the "#doc" came before any "#tab".
  if (page < 0) {
    Warn(line, "doc-without-page",
         "\"#doc\" before the first \"#tab\" belongs to no page: nothing is stored, and the line after it is "
         "passed over");
    return;
  }
  if (!closed) {
    Warn(line, "unterminated-doc",
         "document section without \"#eodoc\": every line to the end of the file is document text, "
         "directives included");
  }
  // An empty section, end equal to first, has no text to check.
  if (end > first) {
    // The section's lines as one piece of the text, line ends included:
    // none of them is a byte that the checks below look for, and a
    // character cut by a line end is invalid either way.
    const char* from = Line(first).data();
    const std::string_view text = lines_->Text().bytes;
    // The file's last line has no next line to point at, so the piece ends at the end of the whole
    // text.
    const char* to = end < lines_->Count() ? Line(end).data() : text.data() + text.size();
    ShownTexts(first, end, std::string_view(from, static_cast<size_t>(to - from)));
  }
}

void WarningObserver::EndLine(int line) {
  // Only the first directive word after "#end" is reported, and it goes to fileWide_ so that it
  // appears only when the file loads.
  for (int i = line + 1; i < lines_->Count(); ++i) {
    if (IsDirectiveWord(Line(i))) {
      fileWide_.push_back({i + 1, false, "directive-after-end",
                           Quoted(Line(i)) + " after the \"#end\" of line " + std::to_string(line + 1) +
                               " is never read"});
      break;
    }
  }
}

void WarningObserver::ShownText(int line, std::string_view bytes) { ShownTexts(line, line + 1, bytes); }

// lineAt relies on `bytes` lying inside the text of lines_: it compares raw pointers with each
// line's start.
void WarningObserver::ShownTexts(int first, int end, std::string_view bytes) {
  // The line of lines [first, end) that holds the byte at `at`.
  const auto lineAt = [&](size_t at) {
    const char* p = bytes.data() + at;
    int lo = first;
    int hi = end - 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo + 1) / 2;
      if (Line(mid).data() <= p) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return lo;
  };
  // ASCII is valid in both encodings, and a character starts right after
  // it: both checks begin at the first byte of 0x80 or more.
  const size_t high = FindHighByte(bytes);
  if (high == std::string_view::npos) return;
  if (firstHighLine_ == 0) firstHighLine_ = (end - first == 1 ? first : lineAt(high)) + 1;
  if (firstBadCp932Line_ == 0) {
    // The search starts at `high`, so the index it returns is counted from there, hence high +
    // bad.
    const size_t bad = FindInvalidCp932(bytes.substr(high));
    if (bad != std::string_view::npos) firstBadCp932Line_ = (end - first == 1 ? first : lineAt(high + bad)) + 1;
  }
  // Once any high text fails as UTF-8, allHighUtf8_ stays false for the rest of the load.
  if (allHighUtf8_ && !IsValidUtf8(bytes.substr(high))) allHighUtf8_ = false;
}

void WarningObserver::Finish(bool loaded, bool textAfterZero) {
  // The lines belong to the loader and are not kept past the load.
  lines_ = nullptr;
  if (loaded) {
    if (bom_) {
      warnings_.push_back({1, false, "utf8-bom",
                           "the file begins with a UTF-8 byte-order mark (EF BB BF), which also keeps its first "
                           "line from being a directive"});
    }
    if (textAfterZero) {
      warnings_.push_back({zeroLine_, false, "text-after-zero",
                           "a zero byte ends the text here: the rest of the file is never read"});
    }
    // When every text with high bytes is valid UTF-8, only the UTF-8 warning is given; otherwise
    // the first line that is not valid CP932 is reported.
    if (firstHighLine_ != 0 && allHighUtf8_) {
      warnings_.push_back({firstHighLine_, false, "utf8-text",
                           "the texts are UTF-8, but they are read as code page 932 and show garbled; "
                           "convert the file with iconv -f UTF-8 -t CP932"});
    } else if (firstBadCp932Line_ != 0) {
      warnings_.push_back({firstBadCp932Line_, false, "invalid-cp932",
                           "this text holds bytes that code page 932 does not define; they show as \xEF\xBF\xBD"});
    }
    warnings_.insert(warnings_.end(), fileWide_.begin(), fileWide_.end());
    if (pageLines_.empty()) warnings_.push_back({0, false, "no-pages", "the project declares no page"});
  }
  fileWide_.clear();
  // In line order, the file's own last; stable, so that one line's keep
  // the order the walk found them in.
  std::stable_sort(warnings_.begin(), warnings_.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
  });
}

bool TextAfterZero(const std::string& path, uint64_t zeroAt) {
  os::File file;
  os::Error error;
  // A path that cannot be opened as a regular file gives false.
  if (!file.OpenRegularForReading(path, error)) return false;
  const int64_t size = file.Info().size;
  // Each read takes at most this many bytes of a data run.
  char buffer[64 << 10];
  auto at = static_cast<int64_t>(zeroAt);
  size_t got = 0;
  // The loader read up to the zero byte: it must still be there.
  if (at >= size || !file.ReadAt(at, buffer, 1, got, error) || got != 1 || buffer[0] != '\0') return false;
  int64_t start = 0;
  int64_t stop = 0;
  // NextData gives the next run [start, stop) holding data from `at` on; `at` then moves just past
  // the bytes read, so a run longer than the buffer takes several passes.
  for (++at; file.NextData(at, size, start, stop, error); at = start + static_cast<int64_t>(got)) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(stop - start, sizeof buffer));
    if (!file.ReadAt(start, buffer, want, got, error) || got == 0) return false;  // or the file shrank
    // The first byte other than zero ends the search.
    if (std::any_of(buffer, buffer + got, [](char c) { return c != '\0'; })) return true;
  }
  // Reached when NextData finds no more data, or fails.
  return false;
}
