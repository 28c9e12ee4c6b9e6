#pragma once
// The memory that every qmt command and the window may take for a project
// file: twice its text, 16 bytes a line and 64 MiB.
#include <cstdint>

// Under the sanitizers, whose own bookkeeping is no measure of the
// program's memory.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

inline long MemoryGoalKiB(uint64_t textBytes, uint64_t lines) {
  return static_cast<long>((2 * textBytes + 16 * lines) / 1024 + (64 << 10));
}
