#include "cli/backup.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "cli/shown_text.h"

namespace {

constexpr size_t CopyChunkBytes = size_t{1} << 16;
// Numbered names taken by others while ours was being written, one after
// the other, before we give up.
constexpr int NameTries = 100;

std::string Reason(const std::string& path, const os::Error& e) { return ShownPath(path) + ": " + e.reason; }

bool Stopped(const os::HeldInterrupts& interrupts, std::string& error) {
  if (const int s = interrupts.Pending()) {
    error = "stopped by " + os::InterruptName(s);
    return true;
  }
  return false;
}

// Copies the first `size` bytes of `in` into `out`, leaving holes where
// `in` has them.
bool CopyData(const os::File& in, os::File& out, int64_t size, const os::HeldInterrupts& interrupts,
              const std::string& temp, std::string& error) {
  std::vector<char> buffer(CopyChunkBytes);
  int64_t start = 0;
  int64_t stop = 0;
  os::Error e;
  for (int64_t at = 0; in.NextData(at, size, start, stop, e); at = stop) {
    while (start < stop) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(stop - start, static_cast<int64_t>(buffer.size())));
      size_t got = 0;
      if (!in.ReadAt(start, buffer.data(), want, got, e) || got == 0) {
        error = got == 0 && e.reason.empty() ? "the target got shorter while it was copied"
                                             : "reading the target: " + e.reason;
        return false;
      }
      if (!out.WriteAt(start, buffer.data(), got, e)) {
        error = Reason(temp, e);
        return false;
      }
      start += static_cast<int64_t>(got);
      if (Stopped(interrupts, error)) return false;
    }
  }
  if (!e.reason.empty()) {
    error = "reading the target: " + e.reason;
    return false;
  }
  if (!out.SetSize(size, e)) {
    error = Reason(temp, e);
    return false;
  }
  return true;
}

}  // namespace

bool OpenBackupFolder(const std::string& path, os::Folder& folder, std::string& error) {
  const std::string name = os::SplitPath(path).first;
  os::Error e;
  if (folder.Open(name, e)) return true;
  error = Reason(name, e);
  return false;
}

bool CheckBackup(const std::string& path, const os::File& target, const os::Folder& folder, const std::string& name,
                 const std::string& temporaryName, std::string& error) {
  if (target.Info().kind != os::Kind::Regular) {
    // A device may never end (/dev/zero); only a plain file has a copy.
    error = ShownPath(path) + ": not a regular file";
    return false;
  }
  if (target.Info().size > os::FileSizeLimit()) {
    // The copy could not be written whole (ulimit -f).
    error = Reason(name, os::ErrorFor(EFBIG));
    return false;
  }
  const std::string entry = os::SplitPath(name).second;
  os::Error e;
  os::PathInfo there;
  // Through any link: a hard link is the same file, a symbolic one leads to it.
  if (!folder.Inspect(entry, there, e)) {
    error = Reason(name, e);
    return false;
  }
  if (there.exists && there.id == target.Info().id) {
    error = ShownPath(path) + ": the backup name " + ShownPath(name) + " is the target itself";
    return false;
  }
  if (!folder.MayChange(e)) {
    error = Reason(folder.Path(), e);
    return false;
  }
  if (!folder.MayReplace(entry, e)) {
    error = Reason(name, e);
    return false;
  }
  if (!folder.MayCreate(temporaryName, e)) {
    // A temporary name that is taken or too long is shown in the folder as
    // the backup's name is written; anything else concerns the folder.
    const std::string temporary = name.substr(0, name.size() - entry.size()) + temporaryName;
    error = Reason(temporaryName.empty() || e.number == EPERM ? folder.Path() : temporary, e);
    return false;
  }
  return true;
}

bool WriteBackup(const os::File& target, const std::string& path, BackupControl control, const std::string& suffix,
                 const os::Folder& folder, const std::string& temporaryName, std::string& name,
                 const os::HeldInterrupts& interrupts, std::string& error) {
  os::NewFile temp;
  os::Error e;
  if (!temp.Create(folder, temporaryName, e)) {
    error = Reason(folder.Path(), e);
    return false;
  }
  // What failed is shown under the backup's name: the new file has none
  // of its own, or one that the user never asked for.
  if (!CopyData(target, temp.Contents(), target.Info().size, interrupts, name, error)) return false;
  if (!temp.Contents().CopyPermissionsFrom(target, e) || !temp.Contents().Flush(e)) {
    error = Reason(name, e);
    return false;
  }
  if (Stopped(interrupts, error)) return false;
  const bool simple = control == BackupControl::Simple || (control == BackupControl::Existing && name == path + suffix);
  for (int tries = 1; !temp.PutInPlace(os::SplitPath(name).second, simple, e); ++tries) {
    if (simple || e.number != EEXIST || tries == NameTries) {
      error = Reason(name, e);
      return false;
    }
    if (!BackupName(path, control, suffix, folder, name, error)) return false;
  }
  // Make the new entry itself durable; a folder that cannot be synced is
  // no reason to give up, the backup is complete.
  folder.Sync();
  return true;
}
