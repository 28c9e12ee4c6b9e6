#pragma once
// What qmt recover does, and every qmt apply before it writes: where an
// apply of the target was cut off, its journal puts the old bytes back.
#include <string>

enum class RecoverFor {
  Recover,  // qmt recover: says what it did, also when there was nothing to do
  Apply,    // an apply about to begin: says only what it put back
  DryRun,   // an apply's dry run: says that the apply would put bytes back
};

// Puts back the old bytes of a cut-off apply of `target` and removes its
// journal; with `dryRun`, prints "OFFSET NOW -> OLD" for each byte it
// would put back instead. ExitOk where that was done or there was nothing
// to do; ExitFileError, with the reason on standard error, where the
// journal is held by another qmt, damaged, of another file, or older than
// what the target holds (both files are then left as they are).
int RecoverTarget(const std::string& target, bool dryRun, RecoverFor purpose);

// Warns on standard error where `target` has a journal: the bytes that read
// and diff show may be half of an apply.
void WarnOfJournal(const std::string& target);
