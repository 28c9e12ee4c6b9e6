#pragma once
// How qmt shows texts: project texts decoded from code page 932 a piece at a
// time, control characters made visible, names in messages cut short.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Decodes project-file bytes to UTF-8 in pieces of whole characters, each
// about `DecodePieceBytes` of the bytes or less, and hands each piece to
// `piece`: a long text is never decoded whole.
constexpr size_t DecodePieceBytes = size_t{64} << 10;
void DecodeInPieces(std::string_view bytes, const std::function<void(std::string_view)>& piece);

// True when `bytes` (code page 932) decode to exactly `utf8`.
bool DecodesTo(std::string_view bytes, std::string_view utf8);

// Appends `text` for a terminal: C0 control characters but tab, DEL and the
// C1 controls (U+0080 to U+009F) become "\xHH"; every other byte, also one
// that is no UTF-8, stays as it is.
void AppendShown(std::string& out, std::string_view text);
// The same, written to `file`.
void PrintShown(std::FILE* file, std::string_view text);
// True when `text` holds a character that AppendShown makes visible.
bool HoldsControl(std::string_view text);

// A path as qmt prints it: its own bytes, control characters as above.
std::string ShownPath(std::string_view path);

// A path quoted for a message as GNU tools quote file names: 'PATH', or
// "PATH" when it holds a ' (and no "), else each ' as '\''; control
// characters as above.
std::string QuotedPath(std::string_view path);

// Names and arguments in messages are cut after this many bytes.
constexpr size_t ShownNameBytes = 128;
// A project text (code page 932) for a message: decoded, cut with "…" after
// ShownNameBytes of its bytes, control characters as above.
std::string ShownName(std::string_view bytes);
// A command-line argument (UTF-8 or any bytes) for a message: the same
// without decoding.
std::string ShownArgument(std::string_view text);
