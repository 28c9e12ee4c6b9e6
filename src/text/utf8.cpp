/*
 * Checks strict UTF-8. The lead byte fixes a sequence's length and narrows the allowed range of
 * its second byte. IsValidUtf8 skips ASCII runs with FindHighByte and checks one sequence at each
 * high byte.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

size_t Utf8SequenceLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  size_t n = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c < 0x80) {
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut short by the end of `s` gives 0 before any byte past the end is read.
  if (s.size() < n) {
    return 0;
  }
  // For example, E0 9F 80 gives 0: 9F is below lo, A0, so it would be an overlong form.
  if (b(1) < lo || b(1) > hi) {
    return 0;
  }
  for (size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) {
      return 0;
    }
  }
  return n;
}

size_t FindHighByte(std::string_view text) {
  const size_t n = text.size();
  size_t i = 0;
  // A word at a time, as FindInvalidCp932 goes over ASCII.
  for (uint64_t word = 0; i + 8 <= n; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    // A break leaves `i` at the word that holds the high byte, and the byte loop below then finds
    // its exact place.
    if ((word & 0x8080808080808080u) != 0) break;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
  }
  return std::string_view::npos;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // ASCII runs are the common case: no sequence to look at.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      const size_t high = FindHighByte(text.substr(i));
      if (high == std::string_view::npos) return true;
      // The offset that FindHighByte returns counts from `i`, because it was given text.substr(i).
      i += high;
      continue;
    }
    const size_t n = Utf8SequenceLength(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}
