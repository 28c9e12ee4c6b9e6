#pragma once
// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
// What qmt checks project texts by, and what a path's bytes must be to show
// as characters.
#include <cstddef>
#include <string_view>

// Length of the valid UTF-8 sequence at the start of `s` (not empty), or 0.
size_t Utf8SequenceLength(std::string_view s);

// The place of the first byte of 0x80 or more in `text`, or npos.
size_t FindHighByte(std::string_view text);

// True when all of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);
