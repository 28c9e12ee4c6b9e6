#pragma once
// The one writer of target files, for the window's write commands and for
// qmt: a plan of single bytes in declaration order, written one at a time,
// each straight to the file so that its outcome is known at once. The
// window checks the plan with Check before the first write; qmt apply
// makes its own checks first, and reads the bytes before (ReadBefore), so
// that the writes made can be undone.
#include <cstdint>
#include <optional>
#include <vector>

#include "os/os.h"

struct PlannedByte {
  int64_t offset = 0;
  unsigned char value = 0;
};
using BytePlan = std::vector<PlannedByte>;

class ByteWriter {
public:
  ByteWriter(os::File& file, BytePlan plan) : file_(file), plan_(std::move(plan)) {}

  // What can be known before the first write: every offset lies below the
  // file size limit (ulimit -f), so that the plan is not cut off halfway.
  // False with EFBIG ("File too large") otherwise.
  bool Check(os::Error& error) const;

  // Reads, for each write, the byte it replaces: the file's byte, the value
  // of an earlier write to the same offset, 0 in the gap that an earlier
  // write past the end leaves, or none past the end of the file.
  bool ReadBefore(os::Error& error);
  const std::vector<std::optional<int>>& Before() const { return before_; }

  // Writes the bytes in order, stopping at the first that fails.
  bool Write(os::Error& error);
  // How many writes were made.
  size_t Done() const { return done_; }

  // After ReadBefore: puts back what the writes made so far replaced, in
  // reverse order, and gives the file its old length again. False when
  // some of it could not be undone: `stillNew` then holds each offset that
  // may still hold a written value, `error` the first reason.
  bool Undo(std::vector<int64_t>& stillNew, os::Error& error);

private:
  os::File& file_;
  BytePlan plan_;
  std::vector<std::optional<int>> before_;
  int64_t sizeBefore_ = 0;
  size_t done_ = 0;
};
