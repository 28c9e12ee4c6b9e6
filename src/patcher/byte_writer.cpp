/*
 * Carries out a ByteWriter plan on one open os::File, in the order Check, ReadBefore, Write and
 * Undo. ReadBefore records the old size and each replaced byte, Write counts its writes in done_,
 * and Undo walks back over the first done_ writes using those records.
 */
#include "patcher/byte_writer.h"

#include <algorithm>
#include <cerrno>
#include <map>

bool ByteWriter::Check(os::Error& error) const {
  const int64_t limit = os::FileSizeLimit();
  for (const PlannedByte& b : plan_) {
    if (b.offset >= limit) {
      error = os::ErrorFor(EFBIG);
      return false;
    }
  }
  return true;
}

bool ByteWriter::ReadBefore(os::Error& error) {
  sizeBefore_ = file_.Info().size;
  before_.clear();
  std::map<int64_t, int> written;
  int64_t end = sizeBefore_;  // the length the file has by then
  for (const PlannedByte& b : plan_) {
    std::optional<int> old;
    if (const auto it = written.find(b.offset); it != written.end()) {
      old = it->second;
    } else if (b.offset < sizeBefore_) {
      unsigned char byte = 0;
      size_t got = 0;
      if (!file_.ReadAt(b.offset, &byte, 1, got, error)) return false;
      if (got != 1) {
        error = {0, "the file ended early"};
        return false;
      }
      old = byte;
    } else if (b.offset < end) {
      old = 0;
    }
    before_.push_back(old);
    written[b.offset] = b.value;
    end = std::max(end, b.offset + 1);
  }
  return true;
}

bool ByteWriter::Write(os::Error& error) {
  for (done_ = 0; done_ < plan_.size(); ++done_) {
    if (!file_.WriteAt(plan_[done_].offset, &plan_[done_].value, 1, error)) return false;
  }
  return true;
}

bool ByteWriter::Undo(std::vector<int64_t>& stillNew, os::Error& error) {
  stillNew.clear();
  error = {};
  std::map<int64_t, bool> undone;  // by offset: whether its earliest write was undone
  bool grew = false;
  // Going backwards means that for an offset written twice, the earliest write's old byte is
  // written last and wins.
  for (size_t i = done_; i-- > 0;) {
    const PlannedByte& b = plan_[i];
    if (b.offset >= sizeBefore_) {
      grew = true;  // taken away with the length
      continue;
    }
    // Precondition: ReadBefore ran, so an offset below sizeBefore_ always has a value here.
    const auto old = static_cast<unsigned char>(*before_[i]);
    os::Error e;
    undone[b.offset] = file_.WriteAt(b.offset, &old, 1, e);
    if (!undone[b.offset] && error.reason.empty()) error = e;
  }
  if (os::Error e; grew && !file_.SetSize(sizeBefore_, e)) {
    for (size_t i = 0; i < done_; ++i) {
      if (plan_[i].offset >= sizeBefore_) undone[plan_[i].offset] = false;
    }
    if (error.reason.empty()) error = e;
  }
  for (const auto& [offset, ok] : undone) {
    if (!ok) stillNew.push_back(offset);
  }
  done_ = 0;
  return stillNew.empty();
}
