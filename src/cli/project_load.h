#pragma once
// Loading a project file through the loader, for the command line.
#include <string>

#include "cli/diagnostics.h"
#include "cli/project_view.h"

class LoadObserver;

// Loads `path` into the project tables, reporting each step to `observer`
// when there is one. True when it loads; otherwise `error` holds the
// failure: a load error on its line, or "cannot-open" without a line.
bool LoadProjectFile(const std::string& path, LoadObserver* observer, Diagnostic& error);

// Loads `path` and lets `view` see the tables (valid until the next load).
// False with the failure in `error`.
bool LoadProjectFile(const std::string& path, ProjectView& view, Diagnostic& error);
// The same, printing the failure on standard error.
bool LoadProjectFile(const std::string& path, ProjectView& view);
