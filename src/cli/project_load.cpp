#include "cli/project_load.h"

#include "cli/diagnostics.h"
#include "cli/shown_text.h"
#include "platform/exceptions.h"
#include "project/loader.h"
#include "project/tables.h"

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

}  // namespace

bool LoadProjectFile(const std::string& path, ProjectView& view) {
  if (!LoadProjectFile(path)) {
    return false;
  }
  view = ViewTables();
  return true;
}

bool LoadProjectFile(const std::string& path) {
  ProjectFileName = path;
  int code = 0;
  try {
    code = LoadProject();
  } catch (const EFOpenError& e) {
    // The window's default report: the message and a full stop.
    PrintError(ShownPath(path) + ": " + ShownPath(e.Message()) + ".");
    return false;
  }
  if (code < 0) {
    std::string message = LoadErrorMessage(code);
    if (message.empty()) {
      message = "negative offset " + std::to_string(code);
    }
    PrintError(ShownPath(path) + ":" + std::to_string(LoadStopLine()) + ": " + message);
    return false;
  }
  return true;
}
