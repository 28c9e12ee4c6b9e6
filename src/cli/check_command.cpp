// check: loads each project file and reports its error and its warnings.
#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/json.h"
#include "cli/project_load.h"
#include "cli/project_warnings.h"

namespace {

struct FileResult {
  bool loads = false;
  std::vector<Diagnostic> diagnostics;
};

// `warnings`: whether the warnings are wanted. Without them the file is only
// loaded: looking for them goes over every shown byte, which doubles the
// time of a large project ("qmt check" on 256 MiB of document lines: 0.64
// instead of 0.33 s).
FileResult CheckFile(const std::string& path, bool warnings) {
  FileResult result;
  Diagnostic error;
  if (!warnings) {
    result.loads = LoadProjectFile(path, nullptr, error);
    if (!result.loads) result.diagnostics.push_back(error);
    return result;
  }
  WarningObserver observer;
  result.loads = LoadProjectFile(path, &observer, error);
  const bool afterZero = result.loads && TextAfterZero(path, observer.TextBytes());
  observer.Finish(result.loads, afterZero);
  result.diagnostics = observer.Diagnostics();
  if (!result.loads) {
    // After the warnings of the lines read before it.
    const auto at = std::find_if(result.diagnostics.begin(), result.diagnostics.end(),
                                 [&](const Diagnostic& d) { return d.line == 0 || d.line > error.line; });
    result.diagnostics.insert(at, error);
  }
  return result;
}

void PrintJsonFile(JsonWriter& w, const std::string& path, const FileResult& r, bool quiet) {
  w.BeginObject();
  w.Key("file").Path(path);
  w.Key("loads").Bool(r.loads);
  w.Key("diagnostics").BeginArray();
  for (const Diagnostic& d : r.diagnostics) {
    if (quiet && !d.error) continue;
    w.BeginObject();
    w.Key("line");
    if (d.line > 0) {
      w.Number(d.line);
    } else {
      w.Null();
    }
    w.Key("severity").String(d.error ? "error" : "warning");
    w.Key("code").String(d.code);
    w.Key("message").Path(d.message);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace

int RunCheck(const CheckOptions& o) {
  int status = ExitOk;
  JsonWriter w(stdout);
  if (o.json) w.BeginObject().Key("files").BeginArray();
  for (const std::string& path : o.projects) {
    // --quiet shows no warning, and they change the status only with --strict.
    const FileResult r = CheckFile(path, !o.quiet || o.strict);
    const bool warned = std::any_of(r.diagnostics.begin(), r.diagnostics.end(),
                                     [](const Diagnostic& d) { return !d.error; });
    if (!r.loads || (o.strict && warned)) status = ExitFileError;
    if (o.json) {
      PrintJsonFile(w, path, r, o.quiet);
      continue;
    }
    for (const Diagnostic& d : r.diagnostics) {
      if (!o.quiet || d.error) PrintDiagnostic(path, d);
    }
  }
  if (o.json) {
    w.EndArray().EndObject();
    std::fputc('\n', stdout);
  }
  return status;
}
