#pragma once
// The backup that `qmt apply --backup` makes before it writes, copied from
// the open target.
#include <string>

#include "cli/backup_name.h"
#include "os/os.h"

// Opens the folder of `path`, where the backup goes, once: every later step
// takes its names in that folder, wherever it is moved meanwhile. False
// with a one-line reason.
bool OpenBackupFolder(const std::string& path, os::Folder& folder, std::string& error);

// What can be known before anything is written, the same for a dry run and
// an apply: the target is a regular file (a device or a FIFO has no copy)
// not larger than the file size limit, and `name` (in `folder`) can take
// the backup: the name is not too long, the folder lets us add entries, no
// folder stands there, what stands there may be replaced (not immutable or
// append-only, nor in an append-only folder) and is not the target itself
// through any link (the backup would then replace the file being written),
// and the new file can be made there and put in place or removed again
// (`temporaryName` as for WriteBackup). False with a one-line reason.
bool CheckBackup(const std::string& path, const os::File& target, const os::Folder& folder, const std::string& name,
                 const std::string& temporaryName, std::string& error);

// Copies the open target to `name`: written to a new file in `folder`,
// holes kept as holes, flushed to disk and put in place, so that `name`
// only ever holds a complete copy. The new file has no name until then
// where the system allows it; elsewhere, and for a moment while it
// replaces an older simple backup, it has the name `temporaryName` (an
// entry of `folder` that must be free: a journal written before may name
// it, so that it can be removed after a crash), or one of its own
// (".qmt-backup.XXXXXX") where that is empty. A simple backup replaces the
// one before it; a numbered one never replaces anything: when its name was
// taken meanwhile (another qmt at work), the next free number is used, and
// `name` tells which. The copy gets the target's owner, permissions,
// access control list and attributes as far as allowed (os::File::
// CopyPermissionsFrom). Stops when an interrupt comes. False with a
// one-line reason when anything failed or it stopped; no new file is then
// left behind.
bool WriteBackup(const os::File& target, const std::string& path, BackupControl control, const std::string& suffix,
                 const os::Folder& folder, const std::string& temporaryName, std::string& name,
                 const os::HeldInterrupts& interrupts, std::string& error);
