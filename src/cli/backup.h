#pragma once
// The backup that `qmt apply --backup` makes before it writes, copied from
// the open target.
#include <string>

#include "cli/backup_name.h"
#include "os/os.h"

// What can be known before anything is written: the target is a regular
// file (a device or a FIFO has no copy) not larger than the file size limit,
// and `name` can take the backup: the name is not too long, its folder lets
// us add entries, no folder stands there, what stands there may be replaced
// and is not the target itself through any link (the backup would then
// replace the file being written). False with a one-line reason.
bool CheckBackup(const std::string& path, const os::File& target, const std::string& name, std::string& error);

// Copies the open target to `name`: written to a new file in the same
// folder, holes kept as holes, flushed to disk and renamed into place, so
// that `name` only ever holds a complete copy. A simple backup replaces the
// one before it; a numbered one never replaces anything: when its name was
// taken meanwhile (another qmt at work), the next free number is used, and
// `name` tells which. The copy gets the target's owner, permissions,
// access control list and attributes as far as allowed (os::File::
// CopyPermissionsFrom). Stops when an interrupt comes. False with a
// one-line reason when anything failed or it stopped; no new file is then
// left behind. `temporary` names the new file where it needs a name: one
// that the apply's journal holds, so that a recovery finds what a kill left.
bool WriteBackup(const os::File& target, const std::string& path, BackupControl control, const std::string& suffix,
                 std::string& name, const std::string& temporary, const os::HeldInterrupts& interrupts,
                 std::string& error);
