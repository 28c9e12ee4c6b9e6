// show and read: the subcommands that only look. They print as
// they go.
#include <cstdio>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/project_load.h"
#include "cli/recover.h"
#include "cli/shown_text.h"
#include "os/os.h"

int RunShow(const ShowOptions& o) {
  ProjectView project;
  if (!LoadProjectFile(o.project, project)) {
    return ExitFileError;
  }
  if (o.json) {
    PrintShowJson(stdout, project);
  } else {
    PrintShowText(stdout, project);
  }
  return ExitOk;
}

// The target is opened once, for reading only: read never writes, so it
// neither needs nor asks for the right to.
int RunRead(const ReadOptions& o) {
  ProjectView project;
  if (!LoadProjectFile(o.project, project)) {
    return ExitFileError;
  }
  const std::string& target = o.target;
  WarnOfJournal(target);
  os::File file;
  os::Error e;
  if (!file.OpenRegularForReading(target, e)) {
    PrintError("qmt: " + CannotOpenMessage(target, e.reason));
    return ExitFileError;
  }
  TargetBytes bytes;
  bytes.size = file.Info().size;
  for (const PageView& page : project.pages) {
    auto& values = bytes.values.emplace_back();
    for (const FlagView& flag : page.flags) {
      unsigned char value = 0;
      size_t got = 0;
      if (flag.offset >= bytes.size) {
        values.emplace_back();
      } else if (file.ReadAt(flag.offset, &value, 1, got, e) && got == 1) {
        values.emplace_back(value);
      } else {
        PrintError("qmt: " + ShownPath(target) + ": " + (got == 0 && e.reason.empty() ? "the file ended early" : e.reason));
        return ExitFileError;
      }
    }
  }
  if (o.values) {
    PrintReadValues(stdout, bytes);
  } else if (o.json) {
    PrintReadJson(stdout, project, bytes);
  } else {
    PrintReadText(stdout, project, bytes);
  }
  return ExitOk;
}
