#pragma once
// GNU backup control, as cp, mv and install have it: which backup, if any,
// `qmt apply` makes and under which name.
#include <string>
#include <string_view>

#include "os/os.h"

enum class BackupControl {
  None,      // "none", "off": no backup
  Numbered,  // "numbered", "t": TARGET.~N~, N one past the highest there
  Existing,  // "existing", "nil": numbered when numbered backups exist, else simple
  Simple,    // "simple", "never": TARGET and the suffix
};

constexpr std::string_view StandardBackupSuffix = ".bak";

// Reads a control word or a unique abbreviation of one. False for anything
// else; `error` then lists the words.
bool ParseBackupControl(std::string_view text, BackupControl& control, std::string& error);

// What --backup means without a word: VERSION_CONTROL when set and not
// empty, else "existing". False with `error` for a bad VERSION_CONTROL.
bool DefaultBackupControl(BackupControl& control, std::string& error);

// The suffix of simple backups without --suffix: SIMPLE_BACKUP_SUFFIX when
// it is set, not empty and holds no separator ('/', on Windows '\' too),
// else ".bak".
std::string DefaultBackupSuffix();

// False with `error` for a suffix that is empty or holds a separator.
bool CheckBackupSuffix(std::string_view suffix, std::string& error);

// The name of the backup of `path`: `path` and the suffix, or `path`.~N~.
// Numbered names look at the entries of `folder` (the folder of `path`),
// comparing names as its file system does. False with a one-line reason
// when the folder cannot be read.
bool BackupName(const std::string& path, BackupControl control, const std::string& suffix, const os::Folder& folder,
                std::string& name, std::string& error);
