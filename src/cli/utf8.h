#pragma once
// UTF-8 as qmt checks it: strict, with no overlong forms, surrogates or
// code points past U+10FFFF.
#include <cstddef>
#include <string_view>

// Length of the valid UTF-8 sequence at the start of `s` (not empty), or 0.
size_t Utf8SequenceLength(std::string_view s);

// The place of the first byte of 0x80 or more in `text`, or npos.
size_t FindHighByte(std::string_view text);

// True when all of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);
