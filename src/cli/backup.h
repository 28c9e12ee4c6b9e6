#pragma once
// The backup that `qmt apply --backup` makes before it writes, copied from
// the open target.
#include <string>

class HeldSignals;
class Target;

// What can be known before anything is written: the target is a regular
// file (a device or a FIFO has no copy), and `name` is not the target itself
// through any link (the backup would then replace the file being written).
// False with a one-line reason.
bool CheckBackup(const std::string& path, const Target& target, const std::string& name,
                 std::string& error);

// Copies the open target to `name`: written to a temporary file in the same
// folder, holes kept as holes, flushed to disk and renamed into place, so
// that `name` only ever holds a complete copy. The copy keeps the target's
// owner and group where this process may set them, and otherwise drops the
// set-user-ID, set-group-ID and sticky bits; its permission bits are the
// target's. Stops when one of `signals` comes. False with a one-line reason
// when anything failed or it stopped; no temporary file is left behind.
bool WriteBackup(const Target& target, const std::string& name, const HeldSignals& signals,
                 std::string& error);
