#include "cli/json.h"

#include "cli/shown_text.h"

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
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
  if (s.size() < n) {
    return 0;
  }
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

// Appends the characters of `text` as they stand inside a JSON string.
void AppendJsonChars(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  const auto escape = [&](unsigned char code) {
    out += "\\u00";
    out += hex[code >> 4];
    out += hex[code & 0xF];
  };
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
    } else {
      const size_t n = Utf8SequenceLength(text.substr(i));
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
        escape(static_cast<unsigned char>(text[i + 1]));  // a C1 control
        i += 2;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
    }
  }
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  AppendJsonChars(out, text);
  out += '"';
  return out;
}

void JsonWriter::Put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) {
      Put(", ");
    }
    empty_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  Put("{");
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Put("}");
  empty_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  Put("[");
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Put("]");
  empty_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Put(JsonQuote(key));
  Put(": ");
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  Put(JsonQuote(utf8));
  return *this;
}

JsonWriter& JsonWriter::ProjectText(std::string_view bytes) {
  BeforeValue();
  Put("\"");
  std::string chars;
  DecodeInPieces(bytes, [&](std::string_view piece) {
    chars.clear();
    AppendJsonChars(chars, piece);
    Put(chars);
  });
  Put("\"");
  return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
  BeforeValue();
  Put(std::to_string(value));
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  Put("null");
  return *this;
}
