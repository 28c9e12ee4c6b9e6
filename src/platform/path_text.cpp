// Qt's own conversions turn bytes that are not UTF-8 into U+FFFD and cannot
// give them back, so paths go through this lossless escape instead.
#include "platform/path_text.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00;  // + the byte, 0x80..0xFF

// The length of the valid UTF-8 sequence at `s[i]` (1 to 4), or 0 when the
// byte there does not start one: overlong forms, surrogates and code points
// above U+10FFFF are not valid.
size_t ValidSequence(std::string_view s, size_t i, char32_t& c) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  size_t n = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

QString PathToText(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    const size_t n = ValidSequence(bytes, i, c);
    if (n == 0) {
      out += QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(bytes[i])));
      ++i;
      continue;
    }
    out += QChar::fromUcs4(c);
    i += n;
  }
  return out;
}

std::string TextToPath(QStringView text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  // Runs between escapes are UTF-8 as Qt writes it (also a surrogate without
  // its pair, which no path byte stands behind and no keyboard types).
  qsizetype run = 0;
  const auto flush = [&](qsizetype end) {
    const QByteArray utf8 = text.sliced(run, end - run).toUtf8();
    out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < EscapeBase + 0x80 || u > EscapeBase + 0xFF) continue;
    flush(i);
    out += static_cast<char>(u - EscapeBase);
    run = i + 1;
  }
  flush(text.size());
  return out;
}
