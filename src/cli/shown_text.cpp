#include "cli/shown_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/cp932.h"

namespace {

constexpr std::string_view Ellipsis = "…";

// A byte that needs "\xHH" on its own: C0 but tab, and DEL.
bool IsControlByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Length of the control character at the start of `text`, or 0: a control
// byte, or the two bytes of a C1 control in UTF-8 (C2 80 to C2 9F).
size_t ControlAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (IsControlByte(c)) return 1;
  if (c == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

void AppendEscape(std::string& out, unsigned char code) {
  static const char hex[] = "0123456789ABCDEF";
  out += "\\x";
  out += hex[code >> 4];
  out += hex[code & 0xF];
}

// False when none of the 8 bytes of `word` can start a control character:
// none below 0x20, none 0x7F, none 0xC2 (tab, below 0x20, is looked at
// again a byte at a time).
bool MayStartControl(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101u;
  constexpr uint64_t highs = 0x8080808080808080u;
  const auto below = [](uint64_t w, uint64_t n) { return (w - ones * n) & ~w & highs; };
  return (below(word, 0x20) | below(word ^ (ones * 0x7F), 1) | below(word ^ (ones * 0xC2), 1)) != 0;
}

// Calls `plain` for each run without control characters and `control` for
// each control character's code, in order. The runs are passed over 8 bytes
// at a time: looked at a byte at a time, they took 33 % of the samples of
// qmt show on a 64 MiB project of document lines (perf record), 10 % so.
template <class Plain, class Control>
void SplitControls(std::string_view text, Plain plain, Control control) {
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    uint64_t word;
    if (i + 8 <= text.size() && (std::memcpy(&word, text.data() + i, 8), !MayStartControl(word))) {
      i += 8;
      continue;
    }
    const size_t n = ControlAt(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    if (i > start) plain(text.substr(start, i - start));
    control(static_cast<unsigned char>(text[i + n - 1]));
    i += n;
    start = i;
  }
  if (start < text.size()) plain(text.substr(start));
}

// Where `bytes` may be cut at or before `limit` (0 when nowhere): just
// after a byte that is no lead byte, since a character always ends at such
// a byte, whether it stands alone or is a trail byte.
size_t CutBefore(std::string_view bytes, size_t limit) {
  if (bytes.size() <= limit) return bytes.size();
  for (size_t end = limit; end > 0; --end) {
    if (!IsCp932LeadByte(static_cast<unsigned char>(bytes[end - 1]))) return end;
  }
  return 0;
}

}  // namespace

void DecodeInPieces(std::string_view bytes, const std::function<void(std::string_view)>& piece) {
  while (!bytes.empty()) {
    size_t end = CutBefore(bytes, DecodePieceBytes);
    // Lead bytes all the way: the piece runs on to the next place to cut.
    while (end == 0 || (end < bytes.size() && IsCp932LeadByte(static_cast<unsigned char>(bytes[end - 1])))) ++end;
    piece(Cp932ToUtf8(bytes.substr(0, end)));
    bytes.remove_prefix(end);
  }
}

bool DecodesTo(std::string_view bytes, std::string_view utf8) {
  // Each byte decodes to one to three bytes of UTF-8, and a double-byte
  // character to at least one: nothing else can match, however long.
  if (utf8.size() * 2 < bytes.size() || utf8.size() > bytes.size() * 3) return false;
  return Cp932ToUtf8(bytes) == utf8;
}

void AppendShown(std::string& out, std::string_view text) {
  SplitControls(
      text, [&](std::string_view run) { out += run; }, [&](unsigned char code) { AppendEscape(out, code); });
}

void PrintShown(std::FILE* file, std::string_view text) {
  SplitControls(
      text, [&](std::string_view run) { std::fwrite(run.data(), 1, run.size(), file); },
      [&](unsigned char code) {
        std::string escape;
        AppendEscape(escape, code);
        std::fputs(escape.c_str(), file);
      });
}

bool HoldsControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (ControlAt(text, i) > 0) return true;
  }
  return false;
}

std::string ShownPath(std::string_view path) {
  std::string out;
  AppendShown(out, path);
  return out;
}

std::string QuotedPath(std::string_view path) {
  const std::string shown = ShownPath(path);
  if (shown.find('\'') == std::string::npos) return "'" + shown + "'";
  if (shown.find('"') == std::string::npos) return "\"" + shown + "\"";
  std::string out = "'";
  for (const char c : shown) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ShownName(std::string_view bytes) {
  // Steps over whole characters as a lead byte promises them; after a bad
  // pair this may differ from the decoder's steps, which shows at most in
  // the last character before the "…".
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t step = IsCp932LeadByte(static_cast<unsigned char>(bytes[end])) && end + 1 < bytes.size() ? 2 : 1;
    if (end + step > ShownNameBytes) break;
    end += step;
  }
  std::string out;
  AppendShown(out, Cp932ToUtf8(bytes.substr(0, end)));
  if (end < bytes.size()) out += Ellipsis;
  return out;
}

std::string ShownArgument(std::string_view text) {
  size_t end = std::min(text.size(), ShownNameBytes);
  // Not inside a UTF-8 sequence: back over its continuation bytes.
  if (end < text.size()) {
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (end == 0) end = ShownNameBytes;
  }
  std::string out;
  AppendShown(out, text.substr(0, end));
  if (end < text.size()) out += Ellipsis;
  return out;
}
