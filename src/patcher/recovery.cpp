/*
 * Checks a target against the journal of a cut-off apply, then restores it. CheckRecovery groups
 * the journal's writes by offset, reads each byte now, and files each offset as foreign or as one
 * to put back. PutBack then writes those old bytes, cuts a grown target back to the journal's size
 * and flushes it, so it needs the check made first on the same target.
 */
#include "patcher/recovery.h"

#include <algorithm>
#include <map>
#include <set>

bool CheckRecovery(const os::File& target, const JournalContent& journal, RecoveryCheck& check, os::Error& error) {
  check = RecoveryCheck{};
  check.size = target.Info().size;
  int64_t grown = journal.size;
  struct Bytes {
    std::optional<int> old;
    std::set<int> written;
  };
  std::map<int64_t, Bytes> byOffset;
  for (const JournalWrite& w : journal.writes) {
    const auto [it, first] = byOffset.try_emplace(w.offset);
    // Only the first write at an offset holds the byte from before the apply; later ones record
    // bytes the apply wrote itself.
    if (first) it->second.old = w.old;
    it->second.written.insert(w.value);
    // The furthest end the apply could reach: size 10 with a write at offset 12 gives 13.
    grown = std::max(grown, w.offset + 1);
  }
  check.shorter = check.size < journal.size;
  check.shorten = check.size > journal.size;
  for (const auto& [offset, bytes] : byOffset) {
    int now = -1;
    if (offset < check.size) {
      unsigned char byte = 0;
      size_t got = 0;
      if (!target.ReadAt(offset, &byte, 1, got, error)) return false;
      if (got == 1) now = byte;
    }
    check.now.emplace_back(offset, now);
    // Past the old end, a byte not yet written there is a gap's 0, or gone.
    const bool found = bytes.old ? now == *bytes.old : now == -1 || now == 0;
    if (!found && bytes.written.count(now) == 0) {
      check.foreign.push_back(offset);
    } else if (bytes.old && now != *bytes.old) {
      check.putBack.emplace_back(offset, static_cast<unsigned char>(*bytes.old));
    }
  }
  // Longer than the apply could make it: someone appended since.
  if (check.size > grown) check.foreign.push_back(grown);
  return true;
}

bool PutBack(os::File& target, const JournalContent& journal, const RecoveryCheck& check, os::Error& error) {
  for (const auto& [offset, old] : check.putBack) {
    if (!target.WriteAt(offset, &old, 1, error)) return false;
  }
  // A shorter target is only reported in `shorter`, never lengthened here.
  if (check.shorten && !target.SetSize(journal.size, error)) return false;
  return target.Flush(error);
}
