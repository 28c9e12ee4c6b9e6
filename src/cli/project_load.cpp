#include "cli/project_load.h"

#include <cstdint>
#include <string_view>

#include "cli/diagnostics.h"
#include "cli/shown_text.h"
#include "project/loader.h"
#include "project/tables.h"
#include "text/exceptions.h"

namespace {

ProjectView ViewTables() {
  ProjectView view;
  view.title = ProjectTitle;
  view.credit = ProjectCredit;
  for (int p = 0; p < PageNames->Count(); ++p) {
    PageView page;
    page.name = PageNames->Line(p);
    const TStringList& flags = *FlagNames[p];
    for (int f = 0; f < flags.Count(); ++f) page.flags.push_back({flags.Line(f), FlagOffsets[p][f]});
    page.doc = PageDocs[p].get();
    view.pages.push_back(std::move(page));
  }
  return view;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A line of the project file quoted for a message: decoded, cut as names
// are, with a tab shown as "\x09" so that every blank can be told apart.
std::string QuotedLine(std::string_view bytes) {
  std::string shown;
  for (const char c : ShownName(bytes)) {
    if (c == '\t') {
      shown += "\\x09";
    } else {
      shown += c;
    }
  }
  return "\"" + shown + "\"";
}

// Why a name line that begins with ";" went wrong, or nothing.
std::string CommentCause(std::string_view name) {
  if (!name.starts_with(';')) return "";
  return "; the line " + QuotedLine(name) +
         " was read as a flag name: inside a page section every line is a flag name or an offset up to a "
         "line beginning with \"#\", and \";\" starts a comment only outside page sections";
}

// Why an offset line that is no whole number went wrong, where it shows.
std::string OffsetCause(const LoadStopTexts& texts) {
  const std::string_view line = texts.line;
  if (std::string cause = CommentCause(texts.before); !cause.empty()) return cause;
  if (line.empty()) return ": the line is empty; a flag's offset stands on the line right after its name";
  if (line.size() >= LoadStopTextBytes) return "";
  int32_t value = 0;
  if (IsBlank(line.back())) {
    std::string_view trimmed = line;
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
    if (ParseOffsetText(trimmed, value) && value >= 0) return ": it ends with a blank, which an offset may not";
  }
  if (line.front() == '\t') {
    std::string_view trimmed = line;
    while (!trimmed.empty() && IsBlank(trimmed.front())) trimmed.remove_prefix(1);
    if (ParseOffsetText(trimmed, value) && value >= 0) return ": it begins with a tab; only spaces may stand before an offset";
  }
  return "";
}

// The code and the English words of a failure code, quoting the line it
// stopped on; the window's own message follows them.
Diagnostic LoadError(int code, const LoadStopTexts& texts) {
  switch (code) {
    case ErrEndOfFile:
      return {0, true, "end-of-file", "the file ends inside a page section"};
    case ErrTooManyPages:
      return {0, true, "too-many-pages", "a 17th page " + QuotedLine(texts.line) + ": a project holds at most 16"};
    case ErrTooManyFlags:
      return {0, true, "too-many-flags",
              "a 17th flag " + QuotedLine(texts.line) + " in one page: a page holds at most 16" +
                  CommentCause(texts.line)};
    default:  // ErrBadOffset: the loader passes no other code on
      return {0, true, "bad-offset",
              "the offset " + QuotedLine(texts.line) + " is not a whole number from 0 to 2147483647" +
                  OffsetCause(texts)};
  }
}

}  // namespace

bool LoadProjectFile(const std::string& path, LoadObserver* observer, Diagnostic& error) {
  ProjectFileName = path;
  int code = 0;
  try {
    code = LoadProject(observer);
  } catch (const EFOpenError& e) {
    error = {0, true, "cannot-open", CannotOpenMessage(path, e.Reason())};
    return false;
  }
  if (code < 0) {
    error = LoadError(code, LoadStopText());
    error.line = LoadStopLine();
    std::string window = LoadErrorMessage(code);
    for (char& c : window) {
      if (c == '\n') c = ' ';
    }
    if (!window.empty()) error.message += " (" + window + ")";
    return false;
  }
  return true;
}

bool LoadProjectFile(const std::string& path, ProjectView& view, Diagnostic& error) {
  if (!LoadProjectFile(path, nullptr, error)) return false;
  view = ViewTables();
  return true;
}

bool LoadProjectFile(const std::string& path, ProjectView& view) {
  Diagnostic error;
  if (LoadProjectFile(path, view, error)) return true;
  PrintDiagnostic(path, error);
  return false;
}
