// Qt's own conversions turn bytes that are not UTF-8 into U+FFFD and cannot
// give them back, so paths go through this lossless escape instead.
#include "platform/path_text.h"

#include <QStringDecoder>

#include "text/utf8.h"

namespace {
constexpr char16_t EscapeBase = 0xDC00;  // + the byte, 0x80..0xFF
}  // namespace

QString PathToText(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  // Runs of valid UTF-8 are decoded by Qt, a byte-order mark at a run's
  // start kept as the character it is; each byte between them escaped.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  size_t run = 0;
  const auto flush = [&](size_t end) { out += utf8.decode(bytes.substr(run, end - run)); };
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceLength(bytes.substr(i));
    if (n > 0) {
      i += n;
      continue;
    }
    flush(i);
    out += QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(bytes[i])));
    run = ++i;
  }
  flush(bytes.size());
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
