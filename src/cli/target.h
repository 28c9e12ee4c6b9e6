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
  // (OpenTargetForUpdate). False when it may not be written.
  bool OpenForUpdate(const std::string& path);
  // Opens `path` for reading only. A folder is refused; a FIFO is not
  // waited on. False on failure.
  bool OpenForReading(const std::string& path);
  // Why the last open failed: the system's reason ("No such file or
  // directory", "Permission denied", "Is a directory").
  std::string OpenError() const;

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
  bool Adopt(int fd);

  std::FILE* stream_ = nullptr;  // when opened for update
  int fd_ = -1;
  int openErrno_ = 0;
  struct stat status_ {};
};
