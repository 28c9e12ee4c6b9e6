/*
 * Prints a loaded project and the bytes read from a target, for `qmt show` and `qmt read`, as text
 * or as JSON. The text forms gather their output in a TextOut, which writes its buffer to the
 * stream each time it reaches 64 KiB and once more when the TextOut is destroyed at the end of the
 * print function. Project texts go through TextOut::Text, which decodes them a piece at a time and
 * makes control characters visible; the JSON forms hand them to JsonWriter::ProjectText instead.
 * The show functions check the stream's error flag between pages and document lines and stop
 * writing once it is set.
 */
#include "cli/output.h"

#include "cli/json.h"
#include "cli/shown_text.h"
#include "text/string_list.h"

namespace {

// Writes straight to the stream with no buffering of its own; used for the line feed after a JSON
// result.
void Put(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

// Text gathered and written about 64 KiB at a time: a document line written
// as its five parts and each run between control characters, each through
// stdio's locking fwrite, put 12 % of qmt show's samples in fwrite. Memory
// stays bounded however long a text is: it is decoded and shown a piece at
// a time.
class TextOut {
public:
  explicit TextOut(std::FILE* out) : out_(out) {}
  // Writes what is left in the buffer, so a print function's last bytes reach the stream when its
  // TextOut goes out of scope.
  ~TextOut() { Flush(); }
  // Not copyable: a copy would hold the same unwritten bytes and write them a second time.
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  void Put(std::string_view text) {
    buffer_ += text;
    // A single Put longer than PieceBytes is kept whole and written in one fwrite.
    if (buffer_.size() >= PieceBytes) Flush();
  }
  // Project-file bytes, decoded, control characters made visible.
  void Text(std::string_view bytes) {
    // DecodeInPieces calls back once per decoded piece, so a long text never sits in the buffer
    // whole; the check after each piece keeps the buffer near PieceBytes.
    DecodeInPieces(bytes, [&](std::string_view piece) {
      AppendShown(buffer_, piece);
      if (buffer_.size() >= PieceBytes) Flush();
    });
  }
  // Reads the flag stdio sets on a failed write; bytes still waiting in buffer_ count only after a
  // Flush has tried to write them.
  bool Failed() const { return std::ferror(out_) != 0; }

private:
  // 64 << 10 = 65536 bytes.
  static constexpr size_t PieceBytes = size_t{64} << 10;
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
  }
  std::FILE* out_;
  std::string buffer_;
};

// "label: text", or "label:" alone for an empty text.
void Labelled(TextOut& out, std::string_view label, std::string_view bytes) {
  out.Put(label);
  // An empty text gives "title:" with no blank after the colon.
  out.Put(bytes.empty() ? ":" : ": ");
  out.Text(bytes);
  out.Put("\n");
}

void FlagLine(TextOut& out, size_t page, size_t flag, const FlagView& fv, const std::string& extra) {
  // For page 1, flag 2 at offset 256 and a read value of 5, this gives "  1:2 offset 256 (0x100)
  // value 5 (0x05): " before the name.
  out.Put("  " + std::to_string(page) + ":" + std::to_string(flag) + " offset " + DecHex(fv.offset) + extra + ": ");
  out.Text(fv.name);
  out.Put("\n");
}

std::string ValueText(const std::optional<int>& v) {
  char buf[32];
  if (v) {
    // A value of 10 gives " value 10 (0x0a)"; an empty optional means the offset lies at or past
    // the end of the target.
    std::snprintf(buf, sizeof buf, " value %d (0x%02x)", *v, static_cast<unsigned>(*v));
  } else {
    std::snprintf(buf, sizeof buf, " past end");
  }
  return buf;
}

}  // namespace

std::string DecHex(int64_t value) {
  // The unsigned cast prints a negative value in its two's-complement form, -1 as
  // 0xffffffffffffffff.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld (0x%llx)", static_cast<long long>(value),
                static_cast<unsigned long long>(value));
  return buf;
}

void PrintShowText(std::FILE* file, const ProjectView& project) {
  TextOut out(file);
  Labelled(out, "title", project.title);
  Labelled(out, "credit", project.credit);
  for (size_t p = 0; p < project.pages.size() && !out.Failed(); ++p) {
    const PageView& pv = project.pages[p];
    Labelled(out, "page " + std::to_string(p), pv.name);
    for (size_t f = 0; f < pv.flags.size(); ++f) {
      FlagLine(out, p, f, pv.flags[f], "");
    }
    // A page whose doc is null prints no document lines.
    const int lines = pv.doc ? pv.doc->Count() : 0;
    for (int i = 0; i < lines && !out.Failed(); ++i) {
      Labelled(out, "  doc", pv.doc->Line(i));
    }
  }
}

void PrintShowJson(std::FILE* out, const ProjectView& project) {
  JsonWriter w(out);
  w.BeginObject();
  w.Key("title").ProjectText(project.title);
  w.Key("credit").ProjectText(project.credit);
  w.Key("pages").BeginArray();
  for (const PageView& pv : project.pages) {
    w.BeginObject();
    w.Key("name").ProjectText(pv.name);
    w.Key("flags").BeginArray();
    for (const FlagView& fv : pv.flags) {
      w.BeginObject().Key("name").ProjectText(fv.name).Key("offset").Number(fv.offset).EndObject();
    }
    w.EndArray();
    w.Key("doc").BeginArray();
    const int lines = pv.doc ? pv.doc->Count() : 0;
    // Stops adding document lines once the stream reports an error; the arrays and objects are
    // still closed after it.
    for (int i = 0; i < lines && !std::ferror(out); ++i) {
      w.ProjectText(pv.doc->Line(i));
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  Put(out, "\n");
}

void PrintReadText(std::FILE* file, const ProjectView& project, const TargetBytes& bytes) {
  TextOut out(file);
  out.Put("size: " + std::to_string(bytes.size) + "\n");
  // bytes.values must have one row per page and one entry per flag, in the same order as
  // project.pages.
  for (size_t p = 0; p < project.pages.size(); ++p) {
    const PageView& pv = project.pages[p];
    Labelled(out, "page " + std::to_string(p), pv.name);
    for (size_t f = 0; f < pv.flags.size(); ++f) {
      FlagLine(out, p, f, pv.flags[f], ValueText(bytes.values[p][f]));
    }
  }
}

void PrintReadJson(std::FILE* out, const ProjectView& project, const TargetBytes& bytes) {
  JsonWriter w(out);
  w.BeginObject();
  w.Key("size").Number(bytes.size);
  w.Key("pages").BeginArray();
  for (size_t p = 0; p < project.pages.size(); ++p) {
    const PageView& pv = project.pages[p];
    w.BeginObject();
    w.Key("name").ProjectText(pv.name);
    w.Key("flags").BeginArray();
    for (size_t f = 0; f < pv.flags.size(); ++f) {
      w.BeginObject();
      w.Key("name").ProjectText(pv.flags[f].name);
      w.Key("offset").Number(pv.flags[f].offset);
      w.Key("value");
      // A flag past the end gets a JSON null, so every declared flag keeps its entry.
      if (const std::optional<int>& v = bytes.values[p][f]) {
        w.Number(*v);
      } else {
        w.Null();
      }
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  Put(out, "\n");
}

void PrintReadValues(std::FILE* out, const TargetBytes& bytes) {
  for (size_t p = 0; p < bytes.values.size(); ++p) {
    for (size_t f = 0; f < bytes.values[p].size(); ++f) {
      // Flags past the end are left out; a line reads like "0:3=255".
      if (const std::optional<int>& v = bytes.values[p][f]) std::fprintf(out, "%zu:%zu=%d\n", p, f, *v);
    }
  }
}
