#pragma once
// The subcommands of qmt. Each returns the exit status.
#include <optional>
#include <string>
#include <vector>

#include "cli/backup_name.h"

struct CheckOptions {
  std::vector<std::string> projects;
  bool strict = false;  // warnings fail too
  bool quiet = false;   // errors only
  bool json = false;
};

struct ShowOptions {
  std::string project;
  bool json = false;
};

struct ReadOptions {
  std::string project;
  std::string target;
  bool json = false;
  bool values = false;  // P:F=VALUE lines, as apply --values takes them
};

struct ApplyOptions {
  std::string project;
  std::string target;
  std::vector<std::string> sets;
  bool withValues = false;
  std::string valuesFile;  // "-" for standard input
  std::optional<std::string> page;
  bool all = false;
  bool dryRun = false;
  BackupControl backup = BackupControl::None;
  std::string suffix;  // of simple backups
  bool grow = false;
  bool verbose = false;
};

struct RecoverOptions {
  std::string target;
  bool dryRun = false;
};

struct DiffOptions {
  std::string oldPath;
  std::string newPath;
  bool withProject = false;
  std::string project;
  std::optional<int> oldValue;  // only changes whose old byte is this
  std::optional<int> newValue;
  bool json = false;
};

// diff's statuses are cmp's: 0 nothing listed, 1 something listed, 2 trouble.
constexpr int ExitDiffFound = 1;
constexpr int ExitDiffTrouble = 2;

// The hidden subcommand that the bash completion asks for pages and flags.
constexpr const char* CompleteCommand = "complete-refs";

int RunCheck(const CheckOptions& options);
int RunShow(const ShowOptions& options);
int RunRead(const ReadOptions& options);
int RunApply(const ApplyOptions& options);
int RunDiff(const DiffOptions& options);
int RunRecover(const RecoverOptions& options);
// Prints one candidate a line: KIND "pages" gives @N, N and names, "flags"
// P:F and PAGE/FLAG.
int RunComplete(const std::string& kind, const std::string& project);
