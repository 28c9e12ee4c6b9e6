#pragma once
// The one way both programs reach the system's files, folders, attributes,
// standard streams and interrupts. Paths are the system's own bytes, passed
// through unchanged. A failure carries an error number of <cerrno>'s set and
// the reason in the words of the GNU C library ("No such file or
// directory"), or a reason of this layer's own ("not a regular file"), so
// that every message reads the same wherever the programs run. No call
// here shows anything to the user.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace os {

struct Error {
  int number = 0;      // an errno value; 0 for a reason of our own
  std::string reason;  // shown to the user as it stands
};

// The reason for the errno value `number`, in the GNU C library's words.
std::string ReasonFor(int number);
Error ErrorFor(int number);

enum class Kind {
  Regular,
  Folder,
  Stream,  // no places to write at: a FIFO, a socket, a terminal
  Device,  // a device with offsets but no size of its own (/dev/full, /dev/null)
  Disk,    // a disk or a partition (a block device): offsets up to its size, which cannot change
};

// Which file a name leads to: two names of one file (hard or symbolic
// links) have the same identity.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What a file was when it was opened.
struct FileInfo {
  Kind kind = Kind::Regular;
  int64_t size = 0;
  FileId id;
  bool readOnly = false;  // nobody may write it (no write permission bit, the read-only attribute)
};

// An open file. Every operation works on the file that was opened, never on
// its name again. Closed when dropped (the result of that close is lost;
// call Close to learn it).
class File {
public:
  File();
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing file for reading and writing, as mode "rb+" opens it: never
  // created, never truncated. A file that nobody may write (no write
  // permission bit, or the read-only attribute) is refused with EACCES, also
  // for root, and a folder with EISDIR. Kinds without offsets are opened;
  // their writes fail.
  bool OpenForUpdate(const std::string& path, Error& error);
  // A regular file for reading only, without waiting on a FIFO. Refused with
  // "not a regular file", and with "a file of unknown size" where the stated
  // size says nothing of the content (/proc, /sys).
  bool OpenRegularForReading(const std::string& path, Error& error);
  // Any file but a folder, read from its start to its end with Read: a FIFO
  // waits for its writer, as cat's would.
  bool OpenForReading(const std::string& path, Error& error);
  // Standard input, read with Read; Close leaves the stream itself open.
  void OpenStandardInput();

  bool IsOpen() const;
  const FileInfo& Info() const { return info_; }

  // Up to `size` bytes at `offset` into `buffer`; `got` is 0 at the end.
  bool ReadAt(int64_t offset, void* buffer, size_t size, size_t& got, Error& error) const;
  // The next bytes, for files read from start to end; `got` is 0 at the end.
  bool Read(void* buffer, size_t size, size_t& got, Error& error);
  // All `size` bytes at `offset`, or a failure.
  bool WriteAt(int64_t offset, const void* data, size_t size, Error& error);
  // Lengthens or shortens the file to `size` bytes.
  bool SetSize(int64_t size, Error& error);
  // The first stretch of data at or after `from` and before `end`, as
  // [start, stop); false without an error when only holes are left. Where
  // the system tells of no holes, everything up to `end` is data.
  bool NextData(int64_t from, int64_t end, int64_t& start, int64_t& stop, Error& error) const;
  // Carries every write so far to the disk.
  bool Flush(Error& error);
  bool Close(Error& error);

  // Gives this file what `from` has that says who may do what with it, as
  // far as this process may set it: the owner and group, the permission
  // bits, the access control list and the extended attributes. Where the
  // owner cannot be given, the set-user-ID, set-group-ID and sticky bits
  // are dropped; where an access control list or an attribute cannot be
  // copied, only the owner's permissions are kept, so that the file is
  // never open to more users than `from`. What this file was given by its
  // folder and `from` does not have (an access control list inherited from
  // a folder's default one) is removed. False when the permissions cannot
  // be set at all.
  bool CopyPermissionsFrom(const File& from, Error& error);

private:
  friend class NewFile;
  friend class HeldFile;
  // Takes the open `handle` and what it is; false, closing it, when that
  // cannot be had.
  bool Adopt(intptr_t handle, Error& error);

  intptr_t handle_;
  bool standard_ = false;  // standard input, not ours to close
  FileInfo info_;
};

// What a path leads to.
struct PathInfo {
  bool exists = false;  // false when nothing is there (and no error)
  Kind kind = Kind::Regular;
  FileId id;
};

// A folder opened once: every name given to it below is an entry of that
// folder, wherever the folder is moved or renamed meanwhile. Path() is the
// path it was opened by, for messages.
class Folder {
public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool Open(const std::string& path, Error& error);
  const std::string& Path() const { return path_; }

  // What the entry `name` leads to, following links; `exists` is false when
  // nothing is there.
  bool Inspect(const std::string& name, PathInfo& info, Error& error) const;
  // Calls `entry` with the name of every entry. False when the folder
  // cannot be read to its end: a failed read is never taken for the end of
  // the list.
  bool ForEachEntry(const std::function<void(std::string_view)>& entry, Error& error) const;
  // Whether this process may add and remove entries here.
  bool MayChange(Error& error) const;
  // Whether a rename into `name` may replace the entry there: not a
  // folder, not another user's entry in a folder that only lets owners
  // remove their entries (the sticky bit), not an entry that may not be
  // removed (immutable or append-only, or any entry of an append-only
  // folder), not a file that another program holds without letting it be
  // removed. True when nothing is there.
  bool MayReplace(const std::string& name, Error& error) const;
  // Whether NewFile::Create can make a file here that is either put in
  // place or leaves nothing behind: tries what it will need, and leaves
  // nothing itself. A name that the new file will take for a while
  // (`temporaryName`, or one of its own when empty) must be free and fit.
  bool MayCreate(const std::string& temporaryName, Error& error) const;
  // Carries the folder's entries to the disk, as far as the system allows;
  // for the last step of putting a file in place.
  void Sync() const;

private:
  friend class NewFile;
  intptr_t handle_;
  std::string path_;
};

// A new, empty file in a folder, to be put in place under a name once
// complete. Where the system allows it, it has no name until then (Linux's
// O_TMPFILE), so that nothing is left behind whatever stops the process;
// elsewhere it has a name of its own meanwhile, which Name() tells, so
// that a journal can name it for removal after a crash. Removed when
// dropped unless it was put in place.
class NewFile {
public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates it in `folder`, readable and writable by the owner only,
  // without a name where the system allows it. Where a name is needed, it
  // is `temporaryName` (an entry that must not exist yet), or one of its
  // own when that is empty.
  bool Create(const Folder& folder, const std::string& temporaryName, Error& error);
  File& Contents() { return file_; }
  // Whether it has a name in the folder now (until it is put in place),
  // and which (empty for none).
  bool Named() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  // Closes it and puts it in the folder as `name`. Without `replace`, an
  // entry already there is never replaced: the result is then false with
  // EEXIST, and the file stays as it is for another try. A file without a
  // name that replaces an entry is first linked under the temporary name
  // (as Create chose it) and renamed over the entry, so that the entry
  // holds the old file or the new one at every moment.
  bool PutInPlace(const std::string& name, bool replace, Error& error);

private:
  File file_;
  const Folder* folder_ = nullptr;
  std::string temporaryName_;  // as given to Create
  std::string name_;           // while it has one
  bool placed_ = false;
};

// A file that one process at a time holds, by a lock that the system lets
// go when the process ends, however it ends: the journal of an apply. The
// lock is the file's own (flock on POSIX, LockFileEx on Windows), so that
// two names of one file are held as one. Let go when dropped; a new file
// that never got its name is removed then.
class HeldFile {
public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Makes a new, empty file in `folder`, held from the start and readable
  // and writable by the owner only, without a name where the system allows
  // it, else under `spare` (one left there by a process that ended is
  // removed first; one that a live process holds gives EBUSY).
  bool Create(const std::string& folder, const std::string& spare, Error& error);
  // Gives the new file the name `name` in its folder (the last name of the
  // path counts), never replacing anything (EEXIST), and carries the name
  // to the disk (its folder flushed).
  bool Name(const std::string& name, Error& error);

  enum class Found { Held, Nothing, Busy };
  // Opens the file `path` and holds it without waiting: Busy when another
  // process holds it, Nothing when nothing is there (or only a name that
  // was removed meanwhile).
  bool Open(const std::string& path, Found& found, Error& error);

  File& Contents() { return file_; }
  const std::string& Path() const { return path_; }
  // Removes the file's name while it is still held, then flushes its
  // folder; and the name `spare` in that folder, where it is another link
  // of this file (one that a process ended between the two steps of Name
  // left).
  bool Remove(Error& error, const std::string& spare = {});

private:
  File file_;
  std::string path_;   // its name, once it has one
  std::string spare_;  // the name it was made under, until it gets its own
  // The folder it is in, opened once, where the system names entries
  // relative to a folder (POSIX): a folder moved meanwhile takes the file's
  // naming and removal along.
  intptr_t folder_ = -1;
};

// Removes the name `path`; true also when nothing is there.
bool RemoveFile(const std::string& path, Error& error);
// Makes the folder `path` and those above it that are missing, each
// readable, writable and searchable by the owner only.
bool MakeFolders(const std::string& path, Error& error);
// The user's own folder for what a program keeps between runs:
// $XDG_STATE_HOME/qmt or ~/.local/state/qmt on POSIX systems,
// %LOCALAPPDATA%\qmt on Windows; empty when none is known.
std::string StateFolder();

// What a path leads to, following links.
bool Inspect(const std::string& path, PathInfo& info, Error& error);

// Whether `c` separates the names of a path: '/', and on Windows '\' too.
bool IsSeparator(char c);
// The folder part of `path` ("." for none) and the last name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path);
// The path of the entry `name` in `folder`, joined with the separator that
// `folder` uses (a name with Windows' \\?\ prefix takes no '/').
std::string EntryPath(const std::string& folder, const std::string& name);
// Whether two entry names name the same entry, as the file system compares
// them: byte for byte on Linux, without regard to letter case on Windows.
bool SameName(std::string_view a, std::string_view b);

// The largest size that this process may give a file (ulimit -f), or
// INT64_MAX.
int64_t FileSizeLimit();

// Which of standard output and standard error is the regular file `id`.
struct StandardStreams {
  bool output = false;
  bool error = false;
};
StandardStreams StandardStreamsOn(const FileId& id);

// Makes the standard streams ready: a closed one is opened on the null
// device (for the other direction, so that its use still fails), so that
// no file opened later takes its place and receives what is written to it.
// Called first in main; false when that fails.
bool SetUpStandardStreams();

// The error number of a failed write to standard output or error, from
// `number`, what the C library's stream functions left in errno (0 for
// none): the same on POSIX; on Windows, whose C run-time leaves 0 or
// EINVAL for a pipe whose reader is gone, EPIPE for that.
int StreamError(int number);

// Ignores the signals that a closed output or a file size limit send: the
// one write that meets either fails instead, and is reported, instead of
// ending the process in the middle of its work.
void IgnoreWriteSignals();

// While alive, holds back the interrupts: every signal that would end the
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the
// real-time signals and the like), but one that is ignored or has a handler
// of its own; on Windows, Ctrl+C, Ctrl+Break and the console's closing. One
// that comes waits until the work reaches a point where it can stop
// cleanly, and asks for it through Pending(). One at a time.
class HeldInterrupts {
public:
  HeldInterrupts();
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  // An interrupt that came meanwhile (the lowest number of those that
  // did), or 0.
  int Pending() const;
  // Ends the process by `interrupt`, one that Pending() gave, as it would
  // have ended had it not been held.
  [[noreturn]] void Deliver(int interrupt);
};

// "SIGINT": an interrupt's name.
std::string InterruptName(int interrupt);

}  // namespace os
