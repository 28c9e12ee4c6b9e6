/*
 * Puts back the old bytes of an apply that was cut off, using the journal it left. RecoverTarget
 * keeps a fixed order: find the journal and stop if another qmt holds it, read it, open the
 * target, match the target's id against the journal, let CheckRecovery confirm that every byte is
 * one the apply found or wrote, and only then put the bytes back, remove a leftover backup
 * temporary and, last of all, the journal. A failure before PutBack leaves both the file and its
 * journal as they are; a failure after it keeps whatever has not yet been removed. The purpose
 * changes the messages and how far it goes, and the dryRun flag lists the changes instead of
 * making them. WarnOfJournal only looks for a journal and warns.
 */
#include "cli/recover.h"

#include <cstdio>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/shown_text.h"
#include "os/os.h"
#include "patcher/journal.h"
#include "patcher/recovery.h"

namespace {

// {16, 32} gives "offsets 16 (0x10), 32 (0x20)".
std::string Offsets(const std::vector<int64_t>& offsets) {
  std::string list = offsets.size() == 1 ? "offset " : "offsets ";
  for (size_t i = 0; i < offsets.size(); ++i) list += (i == 0 ? "" : ", ") + DecHex(offsets[i]);
  return list;
}

std::string Bytes(size_t n) { return n == 1 ? "1 byte" : std::to_string(n) + " bytes"; }

// "3 bytes and the old length of 16 bytes".
std::string WhatIsPutBack(const RecoveryCheck& check, const JournalContent& journal) {
  std::string what = Bytes(check.putBack.size());
  // journal.size is the target's length before the apply; it is put back when shorten is set.
  if (check.shorten) what += " and the old length of " + Bytes(static_cast<size_t>(journal.size));
  return what;
}

// One line "offset now -> old" per byte to put back, taking the current value from check.now at
// the same offset, then "size 20 -> 16" when the file is to be cut back.
void DryRunLines(const RecoveryCheck& check, const JournalContent& journal) {
  std::string out;
  for (const auto& [offset, old] : check.putBack) {
    for (const auto& [at, now] : check.now) {
      if (at == offset) out += std::to_string(offset) + " " + std::to_string(now) + " -> " + std::to_string(old) + "\n";
    }
  }
  if (check.shorten) out += "size " + std::to_string(check.size) + " -> " + std::to_string(journal.size) + "\n";
  // The listing goes to standard output, apart from the messages written by PrintError.
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int RecoverTarget(const std::string& target, bool dryRun, RecoverFor purpose) {
  const std::string shown = ShownPath(target);
  Journal journal;
  os::HeldFile::Found found;
  std::string error;
  if (!journal.Find(target, found, error)) {
    PrintError("qmt: " + shown + ": cannot read its journal: " + ShownPath(error));
    return ExitFileError;
  }
  // No journal, nothing to do: only `qmt recover` says so, so an apply goes on quietly.
  if (found == os::HeldFile::Found::Nothing) {
    if (purpose == RecoverFor::Recover) PrintError("qmt: " + shown + ": nothing to recover: no apply of it was cut off");
    return ExitOk;
  }
  // Busy means another process holds the journal; nothing is touched.
  if (found == os::HeldFile::Found::Busy) {
    PrintError("qmt: " + shown + ": another qmt is at work on it (its journal is held); nothing was done");
    return ExitFileError;
  }
  const std::string shownJournal = ShownPath(journal.Path());
  JournalContent content;
  if (!journal.Read(content, error)) {
    PrintError("qmt: " + shownJournal + ": " + error + "; it is left as it is, nothing was written");
    return ExitFileError;
  }
  os::File file;
  os::Error e;
  // A dry run only reads the target; otherwise it is opened for update so that PutBack can write
  // through the same handle.
  if (dryRun ? !file.OpenRegularForReading(target, e) : !file.OpenForUpdate(target, e)) {
    PrintError("qmt: cannot open " + QuotedPath(target) + (dryRun ? "" : " for writing") + ": " + e.reason +
               "; its journal " + shownJournal + " is left as it is");
    return ExitFileError;
  }
  // The journal records the id of the file it was made for; a different file now at this path does
  // not match it.
  if (file.Info().id != content.target) {
    PrintError("qmt: " + shownJournal + ": the journal of another file, not of " + shown +
               "; it is left as it is, nothing was written");
    return ExitFileError;
  }
  const std::string began = JournalTime(content.began);
  RecoveryCheck check;
  if (!CheckRecovery(file, content, check, e)) {
    PrintError("qmt: " + shown + ": " + e.reason + "; nothing was written, its journal is left as it is");
    return ExitFileError;
  }
  // In either case the file changed after the apply, so putting bytes back could overwrite newer
  // data; nothing is done.
  if (!check.foreign.empty() || check.shorter) {
    PrintError("qmt: " + shown + ": " +
               (check.shorter ? "it is shorter than before the apply begun " + began + " that was cut off"
                              : Offsets(check.foreign) + " hold bytes that the apply begun " + began +
                                    " that was cut off neither found nor wrote: it was changed since") +
               "; nothing was put back, it and its journal " + shownJournal + " are left as they are");
    return ExitFileError;
  }
  const std::string what = WhatIsPutBack(check, content);
  // Before an apply's dry run, only says what the real apply would first put back.
  if (purpose == RecoverFor::DryRun) {
    PrintError("qmt: " + shown + ": an apply begun " + began + " was cut off; the apply will first put back " + what +
               " (qmt recover)");
    return ExitOk;
  }
  // A dry run of recover lists each byte on standard output and stops before writing anything.
  if (dryRun) {
    DryRunLines(check, content);
    PrintError("qmt: " + shown + ": would put back " + what + " of an apply begun " + began + " that was cut off");
    return ExitOk;
  }
  if (!PutBack(file, content, check, e)) {
    PrintError("qmt: " + shown + ": putting the old bytes back failed: " + e.reason + "; its journal " +
               shownJournal + " is kept for another try");
    return ExitFileError;
  }
  // The backup's temporary, where a cut-off backup left one.
  if (!content.temporary.empty() &&
      !os::RemoveFile(os::EntryPath(os::SplitPath(target).first, content.temporary), e)) {
    PrintError("qmt: " + shown + ": the old bytes are back, but the backup's temporary " +
               ShownPath(content.temporary) + " cannot be removed: " + e.reason);
    return ExitFileError;
  }
  // Removed last, so a failure at any earlier step leaves the journal for another try.
  if (!journal.Remove(error)) {
    PrintError("qmt: " + shown + ": the old bytes are back, but its journal " + shownJournal +
               " cannot be removed: " + error);
    return ExitFileError;
  }
  PrintError("qmt: " + shown + ": put back " + what + " of an apply begun " + began + " that was cut off" +
             (purpose == RecoverFor::Apply ? "; now the apply" : "; its journal is removed"));
  return ExitOk;
}

int RunRecover(const RecoverOptions& o) { return RecoverTarget(o.target, o.dryRun, RecoverFor::Recover); }

void WarnOfJournal(const std::string& target) {
  os::PathInfo info;
  os::Error e;
  // Only an existing regular file can have a journal; a failed inspection ends without a word.
  if (!os::Inspect(target, info, e) || !info.exists || info.kind != os::Kind::Regular) return;
  os::PathInfo journal;
  // Looks beside the target first, then in the state folder under the target's id, but only when
  // StateFolder is not empty.
  const bool found = (os::Inspect(JournalBeside(target), journal, e) && journal.exists) ||
                     (!os::StateFolder().empty() && os::Inspect(JournalInStateFolder(target, info.id), journal, e) &&
                      journal.exists);
  if (!found) return;
  PrintError("qmt: warning: " + ShownPath(target) +
             ": an apply of it was cut off or is at work, so its bytes may be half old, half new; "
             "'qmt recover' puts the old ones back");
}
