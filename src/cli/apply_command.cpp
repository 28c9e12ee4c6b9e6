// apply: writing flag values into the target file. The target is opened
// once, as the window's write commands open it, and every step works on
// that open file: its size, the bytes a dry run shows, the backup, the
// writes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "cli/apply_plan.h"
#include "cli/backup.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/project_load.h"
#include "cli/refs.h"
#include "cli/shown_text.h"
#include "cli/signals.h"
#include "cli/target.h"
#include "cli/values_file.h"

namespace {

std::string FlagText(const ProjectView& project, const PlannedWrite& w) {
  return "flag " + std::to_string(w.ref.page) + ":" + std::to_string(w.ref.flag) + " " +
         FlagDisplayName(project, w.ref) + " at offset " + DecHex(w.offset);
}

// "2 of 3 writes were done".
std::string WritesDone(size_t done, size_t planned) {
  if (done == planned) {
    return planned == 1 ? "the write was done" : "all " + std::to_string(planned) + " writes were done";
  }
  return std::to_string(done) + " of " + std::to_string(planned) + (planned == 1 ? " write was" : " writes were") +
         " done";
}

// Reports every write at or beyond the end of a file of `size` bytes;
// true when there is none.
bool AllInsideFile(const ProjectView& project, const WritePlan& plan, const std::string& shownTarget,
                   int64_t size) {
  bool inside = true;
  for (const PlannedWrite& w : plan.writes) {
    if (w.offset >= size) {
      PrintError("qmt: " + shownTarget + ": " + FlagText(project, w) + " lies at or beyond the end of the file (" +
                 std::to_string(size) + " bytes); --grow allows it");
      inside = false;
    }
  }
  return inside;
}

// Prints "offset old -> new" for each write, reading the old bytes and
// counting the writes before it; writes nothing.
int DryRun(const Target& target, const WritePlan& plan, const std::string& shownTarget) {
  const int64_t size = target.Size();
  std::map<int64_t, int> written;
  int64_t end = size;  // the length the file would have by now
  std::string out;
  for (const PlannedWrite& w : plan.writes) {
    std::string old;
    if (const auto it = written.find(w.offset); it != written.end()) {
      old = std::to_string(it->second);
    } else if (w.offset < size) {
      int value = 0;
      std::string error;
      if (!target.ReadByte(w.offset, value, error)) {
        PrintError("qmt: " + shownTarget + ": " + error);
        return ExitFileError;
      }
      old = std::to_string(value);
    } else if (w.offset < end) {
      old = "0";  // inside the gap a growing write leaves
    } else {
      old = "past end";
    }
    out += std::to_string(w.offset) + " " + old + " -> " + std::to_string(w.value) + "\n";
    written[w.offset] = w.value;
    end = std::max<int64_t>(end, int64_t{w.offset} + 1);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ExitOk;
}

// The plan's bytes, one unbuffered write each in declaration order, each
// printed once it is done when `verbose`. Stops at the first failed write.
int Write(const ProjectView& project, const WritePlan& plan, const ApplyOptions& o, Target& target,
          const std::string& shownTarget, size_t& done) {
  int status = ExitOk;
  done = 0;
  int outputErrno = 0;
  for (const PlannedWrite& w : plan.writes) {
    std::string error;
    if (!target.WriteByte(w.offset, static_cast<unsigned char>(w.value), error)) {
      PrintError("qmt: " + shownTarget + ": cannot write " + FlagText(project, w) + ": " + error + "; " +
                 WritesDone(done, plan.writes.size()));
      status = ExitFileError;
      break;
    }
    ++done;
    if (o.verbose && std::printf("%d -> %d\n", w.offset, w.value) < 0 && outputErrno == 0) {
      outputErrno = errno;
    }
  }
  std::string error;
  if (!target.Close(error) && status == ExitOk) {
    PrintError("qmt: " + shownTarget + ": cannot close the file: " + error + "; " +
               WritesDone(done, plan.writes.size()) + " before");
    status = ExitFileError;
  }
  if (std::fflush(stdout) != 0 && outputErrno == 0) outputErrno = errno;
  if (outputErrno != 0 || std::ferror(stdout)) {
    PrintError(WriteErrorMessage(outputErrno) + "; " + WritesDone(done, plan.writes.size()));
    std::clearerr(stdout);  // reported here, with what was done
    status = ExitFileError;
  }
  return status;
}

// Adds the requests of the values file `path` ("-": standard input) to
// `sets`; ExitOk, or the status after the error is printed.
int ReadValuesFile(const std::string& path, const ProjectView& project, std::vector<SetRequest>& sets) {
  const bool standardInput = path == "-";
  std::FILE* in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    PrintError("qmt: " + CannotOpenMessage(path, std::strerror(errno)));
    return ExitFileError;
  }
  std::string error;
  const bool ok = ReadValueLines(in, path, project, sets, error);
  const bool readError = std::ferror(in);
  if (!standardInput) std::fclose(in);
  if (ok) return ExitOk;
  PrintError(readError ? "qmt: " + error : error);
  return readError ? ExitFileError : ExitUsage;
}

}  // namespace

int RunApply(const ApplyOptions& o) {
  std::vector<SetRequest> sets;
  std::string error;
  if (!ParseSetArguments(o.sets, sets, error)) {
    return UsageError(error);
  }
  ProjectView project;
  if (!LoadProjectFile(o.project, project)) {
    return ExitFileError;
  }
  if (o.withValues) {
    const int status = ReadValuesFile(o.valuesFile, project, sets);
    if (status != ExitOk) return status;
  }
  WritePlan plan;
  if (!PlanWrites(project, sets, o.page, o.all, plan, error)) {
    return UsageError(error);
  }

  IgnoreWriteSignals();
  const std::string shownTarget = ShownPath(o.target);
  Target target;
  if (!target.OpenForUpdate(o.target)) {
    PrintError("qmt: cannot open " + QuotedPath(o.target) + " for writing: " + target.OpenError());
    return ExitFileError;
  }
  if (!o.grow && !AllInsideFile(project, plan, shownTarget, target.Size())) {
    return ExitFileError;
  }
  std::string backupName;
  if (o.backup != BackupControl::None && (!BackupName(o.target, o.backup, o.suffix, backupName, error) ||
                                          !CheckBackup(o.target, target, backupName, error))) {
    PrintError("qmt: " + error + "; the backup failed, nothing was written");
    return ExitFileError;
  }
  if (o.dryRun) {
    return DryRun(target, plan, shownTarget);
  }

  HeldSignals signals;
  if (!backupName.empty() && !WriteBackup(target, backupName, signals, error)) {
    PrintError("qmt: " + error + "; the backup failed, nothing was written");
    if (const int s = signals.Pending()) signals.Deliver(s);
    return ExitFileError;
  }
  size_t done = 0;
  const int status = Write(project, plan, o, target, shownTarget, done);
  if (const int s = signals.Pending()) {
    PrintError("qmt: " + shownTarget + ": stopped by " + SignalName(s) + " once the writes were over; " +
               WritesDone(done, plan.writes.size()));
    signals.Deliver(s);
  }
  return status;
}
