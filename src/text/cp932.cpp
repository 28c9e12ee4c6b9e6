#include "text/cp932.h"

#include <cstdint>
#include <cstring>

namespace {

// Cp932Single, Cp932Row and Cp932Pair: glibc's iconv "CP932" answers for
// every byte and byte pair, written at build time by cp932_table_gen, so
// that decoding needs no set-up when the program starts.
#include "cp932_table.inc"

constexpr char16_t LeadMark = 0xFFFE;
constexpr char16_t BadMark = 0xFFFF;
constexpr char16_t ReplacementUnit = u'\uFFFD';

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Calls put(unit) for each character of `bytes`: an invalid or incomplete
// byte sequence gives U+FFFD and decoding goes on with the next byte.
template <class Put>
void Decode(std::string_view bytes, Put put) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    char16_t unit = Cp932Single[in[i]];
    if (unit == LeadMark) {
      unit = i + 1 < n ? Cp932Pair[Cp932Row[in[i]]][in[i + 1]] : BadMark;
      if (unit != BadMark) {
        put(unit);
        i += 2;
        continue;
      }
    }
    put(unit == BadMark ? ReplacementUnit : unit);
    ++i;
  }
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  // Bytes 00-7F are the same characters in both encodings.
  if (IsAscii(bytes)) return std::string(bytes);
  // At most three bytes for each byte: a half-width katakana or U+FFFD is
  // three for one, a double-byte character three for two. Written through a
  // pointer, not appended a byte at a time: appending made qmt show of 256
  // MiB of document lines take 1.8 times as long as iconv, with 42 % of its
  // time in the appends and this loop.
  std::string out(bytes.size() * 3, '\0');
  char* at = out.data();
  Decode(bytes, [&](char16_t c) {
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  });
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

size_t FindInvalidCp932(std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    // Runs of ASCII a word at a time: qmt check looks at every document
    // line (a byte at a time, 0.85 s of CPU on 256 MiB of ASCII lines, not 0.6).
    uint64_t word = 0;
    if (i + 8 <= n && (std::memcpy(&word, in + i, 8), (word & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    const char16_t unit = Cp932Single[in[i]];
    if (unit == LeadMark && i + 1 < n && Cp932Pair[Cp932Row[in[i]]][in[i + 1]] != BadMark) {
      i += 2;
    } else if (unit == LeadMark || unit == BadMark) {
      return i;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

size_t Cp932ToUtf16(std::string_view bytes, char16_t* out) {
  size_t used = 0;
  Decode(bytes, [&](char16_t unit) { out[used++] = unit; });
  return used;
}
