// complete-refs: the pages and flags of a project, one a line, for the
// bash completion. Silent when the project does not load.
#include <cstdio>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/project_load.h"
#include "cli/shown_text.h"
#include "text/cp932.h"

namespace {

// The longest name offered, in bytes of UTF-8. Nobody types a longer one,
// and offering every name made a 32 MiB page name with 16 flags cost 324 MiB
// and 1.5 GiB of output, which the completion then had to read.
constexpr size_t LongestOffered = 1024;

// A name as the completion offers it: decoded, or nothing for a name that
// is empty, longer than LongestOffered, or holds a tab or another control
// character (it could not be typed back). Every byte of code page 932
// decodes to at least one byte of UTF-8, so a name with more bytes than
// that is left out before it is decoded.
std::string Offered(std::string_view bytes) {
  if (bytes.size() > LongestOffered) return {};
  std::string name = Cp932ToUtf8(bytes);
  if (name.size() > LongestOffered || name.find('\t') != std::string::npos || HoldsControl(name)) return {};
  return name;
}

void Line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int RunComplete(const std::string& kind, const std::string& path) {
  if (kind != "pages" && kind != "flags") return UsageError("complete-refs: expected pages or flags");
  ProjectView project;
  Diagnostic error;  // not printed: the completion shows no message
  if (!LoadProjectFile(path, project, error)) return ExitFileError;
  for (size_t p = 0; p < project.pages.size(); ++p) {
    const PageView& pv = project.pages[p];
    const std::string page = Offered(pv.name);
    if (kind == "pages") {
      Line("@" + std::to_string(p));
      Line(std::to_string(p));
      if (!page.empty()) Line(page);
      continue;
    }
    for (size_t f = 0; f < pv.flags.size(); ++f) {
      Line(std::to_string(p) + ":" + std::to_string(f));
      const std::string flag = Offered(pv.flags[f].name);
      if (!page.empty() && !flag.empty()) Line(page + "/" + flag);
    }
  }
  return ExitOk;
}
