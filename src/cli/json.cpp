/*
 * Writes JSON straight to a FILE as each value is given, with no tree kept in memory.
 * AppendJsonChars escapes the text of each string. JsonWriter keeps one flag per open object or
 * array to tell whether a comma is due, and afterKey_ skips the comma before the value that
 * follows a key. Callers must pair each Begin with its End and give a value after every Key.
 */
#include "cli/json.h"

#include "cli/shown_text.h"
#include "text/utf8.h"

namespace {

// Appends the characters of `text` as they stand inside a JSON string. A
// byte that is no part of valid UTF-8 becomes U+FFFD, or with `keepBytes`
// \udcXX (XX the byte), which gives the byte back to a reader that decodes
// with surrogate escapes (Python's os.fsencode, for one).
void AppendJsonChars(std::string& out, std::string_view text, bool keepBytes = false) {
  static const char hex[] = "0123456789abcdef";
  const auto escape = [&](unsigned char code) {
    out += "\\u00";
    out += hex[code >> 4];
    out += hex[code & 0xF];
  };
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Quote and backslash are the only printable ASCII characters that JSON requires escaped.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
    } else {
      // A length of 0 means no valid UTF-8 sequence starts at i. Only that first byte is replaced,
      // and the scan goes on at the next byte.
      const size_t n = Utf8SequenceLength(text.substr(i));
      if (n == 0) {
        if (keepBytes) {
          out += "\\udc";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += "\xEF\xBF\xBD";
        }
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
  // At top level there is nothing to separate. Inside a container, the first value clears the
  // flag, so each later value is preceded by ", ".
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

JsonWriter& JsonWriter::Path(std::string_view bytes) {
  BeforeValue();
  std::string out = "\"";
  AppendJsonChars(out, bytes, true);
  out += '"';
  Put(out);
  return *this;
}

JsonWriter& JsonWriter::ProjectText(std::string_view bytes) {
  BeforeValue();
  Put("\"");
  std::string chars;
  // Each decoded piece is escaped and written at once, so only one piece's characters are held at
  // a time.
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

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  Put(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  Put("null");
  return *this;
}
