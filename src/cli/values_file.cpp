#include "cli/values_file.h"

#include "cli/refs.h"
#include "cli/shown_text.h"

namespace {

bool SkippedLine(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos || line.starts_with('#');
}

// The bytes of a file read from start to end, a piece at a time.
class Bytes {
public:
  explicit Bytes(os::File& in) : in_(in) {}
  // The next byte, or -1 at the end or after a failed read (Failed()).
  int Next() {
    if (at_ == used_) {
      if (ended_ || failed_) return -1;
      failed_ = !in_.Read(buffer_, sizeof buffer_, used_, error_);
      ended_ = used_ == 0;
      at_ = 0;
      if (ended_ || failed_) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  bool Failed() const { return failed_; }
  const os::Error& Error() const { return error_; }

private:
  os::File& in_;
  char buffer_[16 << 10];
  size_t at_ = 0;
  size_t used_ = 0;
  bool ended_ = false;  // not read again: a terminal would wait for more
  bool failed_ = false;
  os::Error error_;
};

// The next line of `in` without its line end, in `line`; false at the end
// of the input. `tooLong` when the line ran past MaxValueLineBytes (the
// rest of it is then not read).
bool NextLine(Bytes& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c;
  while ((c = in.Next()) != -1 && c != '\n') {
    if (line.size() == MaxValueLineBytes) {
      tooLong = true;
      return true;
    }
    line += static_cast<char>(c);
  }
  if (in.Failed()) return false;  // reported by the caller
  if (line.ends_with('\r')) line.pop_back();
  return c == '\n' || !line.empty();
}

}  // namespace

bool ReadValueLines(os::File& file, const std::string& label, const ProjectView& project,
                    std::vector<SetRequest>& sets, Diagnostic& error) {
  Bytes in(file);
  GivenValues given;
  std::string line;
  bool tooLong = false;
  const std::string shownLabel = ShownPath(label);
  for (int number = 1; NextLine(in, line, tooLong); ++number) {
    if (tooLong) {
      error = {number, true, "", "a line longer than " + std::to_string(MaxValueLineBytes) + " bytes"};
      return false;
    }
    if (SkippedLine(line)) continue;
    SetRequest request;
    request.argument = line;
    request.source = shownLabel + ":" + std::to_string(number);
    FlagRef ref;
    std::string message;
    if (!ParseSetArgument(request, message) || !ResolveFlagRef(project, request.ref, ref, message)) {
      error = {number, true, "", message};
      return false;
    }
    request.flag = ref;
    if (!given.Give(ref, std::move(request), message)) {
      error = {number, true, "", message};
      return false;
    }
  }
  if (in.Failed()) {
    error = {0, true, "", "cannot read " + QuotedPath(label) + ": " + in.Error().reason};
    return false;
  }
  for (const FlagRef& ref : given.Order()) sets.push_back(given.ByFlag().at(ref));
  return true;
}
