#pragma once
// The runs that the fault suites cut short in every way: qmt apply with and
// without each kind of backup, growing, from a values file, and the
// window's three write commands, each in a fresh folder of its own.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/backup_name.h"
#include "files.h"
#include "os/faults.h"
#include "scratch_folder.h"

namespace qmt_test {

extern const std::string Original;    // the target's bytes before each run
extern const std::string TargetName;  // its name in the folder
extern const std::string Project;     // two pages of three flags inside the target
extern const Writes AllWrites;        // what writing all of them writes

// A fault that every run of a scenario meets: the system it runs on.
struct Rule {
  os::faults::Call call;
  int nth;
  int error;
  bool later = false;  // every call of the kind from the nth on
};

struct Scenario {
  const char* name;
  std::map<std::string, std::string> files;  // beside the target, which holds Original
  Writes writes;                             // what a whole run writes
  std::string backup;                        // the backup a whole run makes, if any
  // Runs the command in `folder`; 0 when it succeeded, else its status.
  // `messages` receives what it reported. A run cut off (os::faults::Crash)
  // throws on, `messages` filled.
  std::function<int(const ScratchFolder& folder, std::string& messages)> run;
  bool window = false;
  std::vector<Rule> system = {};
};

void PrintTo(const Scenario& s, std::ostream* os);

extern const std::vector<Scenario> Scenarios;

// The scenarios that cannot hold on Windows, and why.
extern const std::map<std::string, std::string> NotOnWindows;

// Makes `path` the state folder's parent ($XDG_STATE_HOME; on Windows
// %LOCALAPPDATA%), where journals go that the target's folder takes not.
void SetStateHome(const std::string& path);

// Sets the scenario's files up in a fresh folder.
void Prepare(const Scenario& s, const ScratchFolder& folder);

// Starts counting the file layer's calls, with the scenario's system rules
// in force.
void CountFrom(const Scenario& s);
// The calls of each kind counted since os::faults::Count.
std::vector<int> CountedCalls();
// "open 9, status 7, ...": the kinds that were called, with their counts.
std::string CallsText(const std::vector<int>& counts);

// qmt apply --set 0:0=0x41 ... 1:2=0x46 (AllWrites) on the target in
// `folder`, with `backup`, or its dry run; 0 or its status.
int ApplyAll(const ScratchFolder& folder, std::string& messages, BackupControl backup = BackupControl::None,
             bool dryRun = false);

// What an older backup beside the target holds.
extern const std::string Older;

}  // namespace qmt_test
