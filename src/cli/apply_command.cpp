// apply: writing flag values into the target file, all or nothing. The
// target is opened once, as the window's write commands open it, and every
// step works on that open file: its size, the checks, the bytes the writes
// replace, the backup, the writes and, when one fails, putting the old bytes
// back. (Only whether a standard stream is the target is asked of its path
// first as well, before anything is printed.) A dry run makes every check
// that comes before the first write.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/apply_plan.h"
#include "cli/backup.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/project_load.h"
#include "cli/recover.h"
#include "cli/refs.h"
#include "cli/shown_text.h"
#include "cli/values_file.h"
#include "os/os.h"
#include "patcher/byte_writer.h"
#include "patcher/journal.h"

namespace {

std::string FlagText(const ProjectView& project, const PlannedWrite& w) {
  return "flag " + std::to_string(w.ref.page) + ":" + std::to_string(w.ref.flag) + " " +
         FlagDisplayName(project, w.ref) + " at offset " + DecHex(w.offset);
}

// "all 3 writes were done".
std::string AllWritesDone(size_t planned) {
  return planned == 1 ? "the write was done" : "all " + std::to_string(planned) + " writes were done";
}

BytePlan BytesOf(const WritePlan& plan) {
  BytePlan bytes;
  for (const PlannedWrite& w : plan.writes) bytes.push_back({w.offset, static_cast<unsigned char>(w.value)});
  return bytes;
}

// Reports every write that the target cannot take as it is: at or beyond
// its end without --grow, or on a disk, which never grows; at or beyond the
// file size limit (ulimit -f); true when there is none.
bool AllWritable(const ProjectView& project, const WritePlan& plan, const std::string& shownTarget,
                 const os::FileInfo& info, bool grow) {
  bool writable = true;
  const int64_t size = info.size;
  const int64_t limit = os::FileSizeLimit();
  for (const PlannedWrite& w : plan.writes) {
    if (info.kind == os::Kind::Disk && w.offset >= size) {
      PrintError("qmt: " + shownTarget + ": " + FlagText(project, w) + " lies at or beyond the end of the device (" +
                 std::to_string(size) + " bytes), which cannot grow");
      writable = false;
    } else if (!grow && w.offset >= size) {
      PrintError("qmt: " + shownTarget + ": " + FlagText(project, w) + " lies at or beyond the end of the file (" +
                 std::to_string(size) + " bytes); --grow allows it");
      writable = false;
    } else if (w.offset >= limit) {
      PrintError("qmt: " + shownTarget + ": " + FlagText(project, w) + " lies at or beyond the file size limit (" +
                 std::to_string(limit) + " bytes)");
      writable = false;
    }
  }
  return writable;
}

// Opens the target as the window's write commands open it, refusing one
// without places to write at (a FIFO, a socket, a terminal).
bool OpenTarget(const std::string& path, os::File& target, os::Error& error) {
  if (!target.OpenForUpdate(path, error)) return false;
  if (target.Info().kind != os::Kind::Stream) return true;
  target.Close(error);
  error = os::ErrorFor(ESPIPE);
  return false;
}

// Whether standard output or error is the target `id`: what qmt prints
// there would land in the save. Refused, with a message unless standard
// error is the target too.
bool StreamIsTarget(const os::FileId& id, const std::string& shownTarget) {
  const os::StandardStreams on = os::StandardStreamsOn(id);
  if (!on.output && !on.error) return false;
  if (!on.error) PrintError("qmt: " + shownTarget + ": the target is standard output");
  return true;
}

// Prints "offset old -> new" for each write; writes nothing.
int DryRun(const WritePlan& plan, const ByteWriter& writer) {
  std::string out;
  for (size_t i = 0; i < plan.writes.size(); ++i) {
    const auto& old = writer.Before()[i];
    out += std::to_string(plan.writes[i].offset) + " " + (old ? std::to_string(*old) : "past end") + " -> " +
           std::to_string(plan.writes[i].value) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ExitOk;
}

// "1 (0x1), 3 (0x3)".
std::string OffsetList(const std::vector<int64_t>& offsets) {
  std::string list;
  for (const int64_t offset : offsets) list += (list.empty() ? "" : ", ") + DecHex(offset);
  return list;
}

// After a failed write or flush: puts the old bytes back and says what the
// target holds now. The journal goes once they are back on the disk, and
// stays where they could not be put back, for qmt recover.
std::string Undo(ByteWriter& writer, os::File& target, Journal& journal) {
  std::vector<int64_t> stillNew;
  os::Error error;
  const std::string kept =
      journal.Path().empty() ? "" : "; its journal " + ShownPath(journal.Path()) + " keeps the old bytes for qmt recover";
  if (!writer.Undo(stillNew, error)) {
    return "putting the old bytes back failed too (" + error.reason + "); new values may remain at offset" +
           (stillNew.size() == 1 ? " " : "s ") + OffsetList(stillNew) + kept;
  }
  if (!target.Flush(error)) {
    return "nothing was changed, but the old bytes put back could not be flushed to the disk: " + error.reason +
           kept;
  }
  if (std::string reason; !journal.Remove(reason)) {
    return "nothing was changed; its journal " + ShownPath(journal.Path()) + " cannot be removed (" + reason +
           "), qmt recover removes it";
  }
  return "nothing was changed";
}

// Writes the plan's bytes in declaration order, flushes them to the disk and
// removes the journal; when that fails, undoes them. Prints each write with
// `verbose` once all are done.
int Write(const ProjectView& project, const WritePlan& plan, const ApplyOptions& o, ByteWriter& writer,
          os::File& target, Journal& journal, const std::string& shownTarget, std::string& outcome) {
  os::Error error;
  std::string failure;
  std::string reason;
  if (!writer.Write(error)) {
    failure = "cannot write " + FlagText(project, plan.writes[writer.Done()]) + ": " + error.reason;
  } else if (!target.Flush(error)) {
    failure = "cannot flush the writes to the disk: " + error.reason;
  } else if (!journal.Remove(reason)) {
    // A journal left beside new bytes would undo them at the next run.
    failure = "its journal " + ShownPath(journal.Path()) + " cannot be removed: " + reason;
  }
  if (!failure.empty()) {
    outcome = Undo(writer, target, journal);
    PrintError("qmt: " + shownTarget + ": " + failure + "; " + outcome);
    return ExitFileError;
  }
  outcome = AllWritesDone(plan.writes.size());
  // The writes were flushed: a close can no longer lose them.
  if (!target.Close(error)) PrintError("qmt: warning: " + shownTarget + ": closing the file: " + error.reason);
  int outputErrno = 0;
  for (const PlannedWrite& w : plan.writes) {
    if (o.verbose && std::printf("%d -> %d\n", w.offset, w.value) < 0 && outputErrno == 0) outputErrno = errno;
  }
  if (std::fflush(stdout) != 0 && outputErrno == 0) outputErrno = errno;
  if (outputErrno != 0 || std::ferror(stdout)) {
    PrintError(WriteErrorMessage(outputErrno) + "; " + outcome);
    std::clearerr(stdout);  // reported here, with what was done
    return ExitFileError;
  }
  return ExitOk;
}

// What the journal keeps of the writes: each offset with the byte it
// replaces (none past the old end, which the old length takes away).
JournalContent JournalOf(const os::File& target, const WritePlan& plan, const ByteWriter& writer) {
  JournalContent content;
  content.target = target.Info().id;
  content.size = target.Info().size;
  content.began = static_cast<int64_t>(std::time(nullptr));
  for (size_t i = 0; i < plan.writes.size(); ++i) {
    const PlannedWrite& w = plan.writes[i];
    const bool past = w.offset >= content.size;
    content.writes.push_back({w.offset, past ? std::nullopt : writer.Before()[i], static_cast<unsigned char>(w.value)});
  }
  return content;
}

// Adds the requests of the values file `path` ("-": standard input) to
// `sets`; ExitOk, or the status after the error is printed.
int ReadValuesFile(const std::string& path, const ProjectView& project, std::vector<SetRequest>& sets) {
  os::File in;
  os::Error e;
  if (path == "-") {
    in.OpenStandardInput();
  } else if (!in.OpenForReading(path, e)) {
    PrintError("qmt: " + CannotOpenMessage(path, e.reason));
    return ExitFileError;
  }
  Diagnostic error;
  if (ReadValueLines(in, path, project, sets, error)) return ExitOk;
  if (error.line > 0) return UsageError(path, error);
  PrintError("qmt: " + error.message);
  return ExitFileError;
}

}  // namespace

int RunApply(const ApplyOptions& o) {
  const std::string shownTarget = ShownPath(o.target);
  os::PathInfo there;
  os::Error e;
  // Before anything is printed, also a message.
  if (os::Inspect(o.target, there, e) && there.exists && StreamIsTarget(there.id, shownTarget)) {
    return ExitFileError;
  }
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

  // An apply that was cut off is put right first.
  if (const int status = RecoverTarget(o.target, o.dryRun, o.dryRun ? RecoverFor::DryRun : RecoverFor::Apply);
      status != ExitOk) {
    return status;
  }

  // Everything up to the first write is the same for a dry run.
  os::IgnoreWriteSignals();
  os::File target;
  if (!OpenTarget(o.target, target, e)) {
    PrintError("qmt: cannot open " + QuotedPath(o.target) + " for writing: " + e.reason);
    return ExitFileError;
  }
  if (StreamIsTarget(target.Info().id, shownTarget)) {
    return ExitFileError;
  }
  if (!AllWritable(project, plan, shownTarget, target.Info(), o.grow)) {
    return ExitFileError;
  }
  std::string backupName;
  os::Folder backupFolder;
  if (o.backup != BackupControl::None && (!OpenBackupFolder(o.target, backupFolder, error) ||
                                          !BackupName(o.target, o.backup, o.suffix, backupFolder, backupName, error) ||
                                          !CheckBackup(o.target, target, backupFolder, backupName,
                                                       BackupTemporaryFor(JournalBeside(o.target)), error))) {
    PrintError("qmt: " + error + "; the backup failed, nothing was written");
    return ExitFileError;
  }
  ByteWriter writer(target, BytesOf(plan));
  if (!writer.ReadBefore(e)) {
    PrintError("qmt: " + shownTarget + ": " + e.reason + "; nothing was written");
    return ExitFileError;
  }
  if (o.dryRun) {
    return DryRun(plan, writer);
  }

  os::HeldInterrupts interrupts;
  // The old bytes on the disk before the first change; a device without
  // data of its own (the null device) has none to keep.
  Journal journal;
  JournalContent content = JournalOf(target, plan, writer);
  const os::Kind kind = target.Info().kind;
  int number = 0;
  if ((kind == os::Kind::Regular || kind == os::Kind::Disk) &&
      !journal.Write(o.target, !backupName.empty(), content, error, number)) {
    PrintError("qmt: " + shownTarget + ": " + ShownPath(error) + "; nothing was written");
    if (const int s = interrupts.Pending()) interrupts.Deliver(s);
    return ExitFileError;
  }
  // Where the backup needs a named temporary, the journal names it.
  if (!backupName.empty() && !WriteBackup(target, o.target, o.backup, o.suffix, backupFolder, content.temporary,
                                          backupName, interrupts, error)) {
    std::string reason;
    const bool removed = journal.Remove(reason);
    PrintError("qmt: " + error + "; the backup failed, nothing was written" +
               (removed ? "" : "; its journal " + ShownPath(journal.Path()) + " cannot be removed (" + reason +
                                   "), qmt recover removes it"));
    if (const int s = interrupts.Pending()) interrupts.Deliver(s);
    return ExitFileError;
  }
  std::string outcome;
  const int status = Write(project, plan, o, writer, target, journal, shownTarget, outcome);
  if (const int s = interrupts.Pending()) {
    PrintError("qmt: " + shownTarget + ": stopped by " + os::InterruptName(s) + " once the writes were over; " +
               outcome);
    interrupts.Deliver(s);
  }
  return status;
}
