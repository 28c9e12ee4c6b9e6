#pragma once
// A small JSON writer that writes as it goes: items separated by ", " and
// keys followed by ": ".
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// `text` as a JSON string literal. Valid UTF-8 passes through unchanged
// (U+FFFD included); '"' and '\' are escaped, control characters (below
// 0x20, DEL and U+0080 to U+009F) become \u00XX; a byte that is not part of
// valid UTF-8 becomes U+FFFD, so the output is always valid JSON.
std::string JsonQuote(std::string_view text);

class JsonWriter {
public:
  explicit JsonWriter(std::FILE* out) : out_(out) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // Names the next value inside an object.
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view utf8);
  // Text that holds a path's own bytes (the path, or a message naming it):
  // as String, but each byte that is no part of valid UTF-8 is written as
  // \udcXX (XX the byte, 80 to FF), so that no byte is lost.
  JsonWriter& Path(std::string_view bytes);
  // A project text (code page 932), decoded a piece at a time.
  JsonWriter& ProjectText(std::string_view bytes);
  JsonWriter& Number(int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

private:
  void BeforeValue();
  void Put(std::string_view text);

  std::FILE* out_;
  std::vector<bool> empty_;  // per open container: nothing in it yet
  bool afterKey_ = false;
};
