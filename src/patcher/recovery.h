#pragma once
// Putting back what a cut-off apply changed, from its journal: only where
// every byte it planned still holds the old byte or one it wrote, so that a
// journal left behind never undoes later work.
#include <cstdint>
#include <utility>
#include <vector>

#include "os/os.h"
#include "patcher/journal.h"

struct RecoveryCheck {
  std::vector<std::pair<int64_t, unsigned char>> putBack;  // offset and old byte, where the byte differs
  std::vector<std::pair<int64_t, int>> now;                // the byte there now, -1 past the end
  bool shorten = false;              // the target grew: back to the journal's size
  int64_t size = 0;                  // the target's size now
  std::vector<int64_t> foreign;      // offsets that hold neither the old byte nor one written
  bool shorter = false;              // the target is shorter than before the apply
};

// Compares the open target with the journal's writes.
bool CheckRecovery(const os::File& target, const JournalContent& journal, RecoveryCheck& check, os::Error& error);
// Writes the old bytes back, gives the target its old size and flushes it.
bool PutBack(os::File& target, const JournalContent& journal, const RecoveryCheck& check, os::Error& error);
