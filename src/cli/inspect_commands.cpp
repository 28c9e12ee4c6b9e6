// check, show and read: the subcommands that change nothing. They print as
// they go.
#include <cstdio>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/project_load.h"
#include "cli/shown_text.h"
#include "cli/target.h"
#include "patcher/patcher.h"

int RunCheck(const std::vector<std::string>& projects) {
  int status = ExitOk;
  for (const std::string& path : projects) {
    if (!LoadProjectFile(path)) {
      status = ExitFileError;
    }
  }
  return status;
}

int RunShow(const std::string& path, bool json) {
  ProjectView project;
  if (!LoadProjectFile(path, project)) {
    return ExitFileError;
  }
  if (json) {
    PrintShowJson(stdout, project);
  } else {
    PrintShowText(stdout, project);
  }
  return ExitOk;
}

// The target is opened once, for reading only: read never writes, so it
// neither needs nor asks for the right to.
int RunRead(const std::string& path, const std::string& target, bool json) {
  ProjectView project;
  if (!LoadProjectFile(path, project)) {
    return ExitFileError;
  }
  Target file;
  if (!file.OpenForReading(target)) {
    PrintError(ShownPath(target) + ": " + TargetOpenFailedMessage);
    return ExitFileError;
  }
  TargetBytes bytes;
  bytes.size = file.Size();
  for (const PageView& page : project.pages) {
    auto& values = bytes.values.emplace_back();
    for (const FlagView& flag : page.flags) {
      int value = 0;
      std::string error;
      if (flag.offset >= bytes.size) {
        values.emplace_back();
      } else if (file.ReadByte(flag.offset, value, error)) {
        values.emplace_back(value);
      } else {
        PrintError(ShownPath(target) + ": " + error);
        return ExitFileError;
      }
    }
  }
  if (json) {
    PrintReadJson(stdout, project, bytes);
  } else {
    PrintReadText(stdout, project, bytes);
  }
  return ExitOk;
}
