#include "cli/project_load.h"

#include "cli/diagnostics.h"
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

// The code and the English words of a failure code; the window's own
// message follows them.
Diagnostic LoadError(int code) {
  switch (code) {
    case ErrEndOfFile:
      return {0, true, "end-of-file", "the file ends inside a page section"};
    case ErrBadOffset:
      return {0, true, "bad-offset", "the offset is not a whole number from 0 to 2147483647"};
    case ErrTooManyPages:
      return {0, true, "too-many-pages", "a 17th page: a project holds at most 16"};
    case ErrTooManyFlags:
      return {0, true, "too-many-flags", "a 17th flag in one page: a page holds at most 16"};
    default:
      return {0, true, "bad-offset", "negative offset " + std::to_string(code)};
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
    error = LoadError(code);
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
