#pragma once
// The target file as qmt holds it: opened once per command, and every later
// step (its size, its bytes, the backup copy, the writes) works on that one
// open file, never on its name again.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

class Target {
public:
  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target();

  // Opens `path` as the window's write commands open it
  // (OpenTargetForUpdate). False when it may not be written: also a folder,
  // and a file without places to write at (a FIFO, a socket, a terminal).
  bool OpenForUpdate(const std::string& path);
  // Opens `path` for reading only, without waiting on a FIFO. Only a
  // regular file is taken, and not one that states a size of 0 but has
  // content (those of /proc): its bytes have no known places. False on
  // failure.
  bool OpenForReading(const std::string& path);
  // Why the last open failed: the system's reason ("No such file or
  // directory", "Permission denied", "Is a directory", "Illegal seek") or
  // "not a regular file" or "a file of unknown size".
  const std::string& OpenError() const { return openError_; }

  int Descriptor() const { return fd_; }
  // The file's status, taken once when it was opened.
  const struct stat& Status() const { return status_; }
  int64_t Size() const { return static_cast<int64_t>(status_.st_size); }

  // The byte at `offset`, below Size(). False with the system's reason in
  // `error` when it cannot be read.
  bool ReadByte(int64_t offset, int& value, std::string& error) const;
  // Writes one byte at `offset` straight to the file, unbuffered, so that
  // its outcome is known at once. False with the system's reason.
  bool WriteByte(int64_t offset, unsigned char value, std::string& error);
  // Closes the file. False with the system's reason when the close failed.
  bool Close(std::string& error);

private:
  // Takes the open `fd`; false, closing it, when it is refused.
  bool Adopt(int fd, bool forReading);

  std::FILE* stream_ = nullptr;  // when opened for update
  int fd_ = -1;
  std::string openError_;
  struct stat status_ {};
};
