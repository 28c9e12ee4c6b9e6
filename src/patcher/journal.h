#pragma once
// The journal of an apply, after SQLite's rollback journal: before the
// first byte of the target changes, every byte the apply will write is
// recorded with the byte it replaces, in a file that is complete and on the
// disk first, so that whatever cuts the apply off (a kill, a crash, a power
// cut), the next run can put the old bytes back. It lies beside the target
// (TARGET.qmt-journal), or, where that folder takes no new file, in the
// user's state folder under a name of the target's file and identity. The
// apply holds it while it works (os::HeldFile), so that no other qmt acts on
// it meanwhile, and removes it once the writes are on the disk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/os.h"

struct JournalWrite {
  int64_t offset = 0;
  std::optional<int> old;  // the byte it replaces; none past the end
  unsigned char value = 0;
};

struct JournalContent {
  os::FileId target;
  int64_t size = 0;        // the target's size before the apply
  int64_t began = 0;       // when the apply began, in seconds since 1970 (UTC)
  // The name of the backup's temporary in the target's folder, where one
  // may be named; empty without a backup.
  std::string temporary;
  std::vector<JournalWrite> writes;  // in the order they are made
};

// The journal's bytes: lines of text, the last one a checksum (CRC-32) of
// all before it.
std::string EncodeJournal(const JournalContent& content);
// False with a one-line reason for bytes that are no whole journal.
bool DecodeJournal(const std::string& bytes, JournalContent& content, std::string& error);

// "2026-12-13 19:40:05 UTC".
std::string JournalTime(int64_t seconds);

// Where the journal of the target `path` (of identity `id`) lies: beside
// it, or in the state folder.
std::string JournalBeside(const std::string& path);
std::string JournalInStateFolder(const std::string& path, const os::FileId& id);
// The name of the backup's temporary for the journal `journal`, in the
// target's folder: held with the journal, so no other run uses it meanwhile.
std::string BackupTemporaryFor(const std::string& journal);

// A journal being written or read, held while this object lives. One never
// written or found holds nothing: its path is empty and Remove succeeds.
class Journal {
public:
  // Writes `content` for the target `path`, beside it or else in the state
  // folder, flushes it, and only then gives it its name and flushes its
  // folder; with `backup`, it names the backup's temporary first. False
  // with a one-line reason; EEXIST or EBUSY in `number` where another qmt
  // is at work.
  bool Write(const std::string& path, bool backup, JournalContent& content, std::string& error, int& number);
  // Finds and holds the journal of the target `path`; Nothing or Busy in
  // `found` when there is none or another qmt holds it. A target without
  // data of its own (the null device, a serial port) has none.
  bool Find(const std::string& path, os::HeldFile::Found& found, std::string& error);
  // Reads the journal found; false with a one-line reason for a damaged one.
  bool Read(JournalContent& content, std::string& error);
  const std::string& Path() const;
  // Removes it (its folder flushed); false with a one-line reason.
  bool Remove(std::string& error);

private:
  bool WriteAs(const std::string& name, bool backup, JournalContent& content, os::Error& error);

  std::unique_ptr<os::HeldFile> file_;
};
