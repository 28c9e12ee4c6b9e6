#pragma once
// The warnings of `qmt check`: what the loader forgives silently, seen from
// its own walk through a LoadObserver, so that they can never drift from
// what the loader does.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostics.h"
#include "project/loader.h"

// Collects the warnings of one load. Pass it to LoadProject, then call
// Finish with the load's outcome; Diagnostics() then holds every warning in
// line order, those without a line last.
class WarningObserver : public LoadObserver {
public:
  void LinesRead(const TStringList& lines) override;
  void IgnoredLine(int line) override;
  void TakenText(int line) override;
  void PageName(int line, int page) override;
  void FlagName(int line, int page, int flag) override;
  void FlagOffset(int line, int page, int flag, int32_t offset) override;
  void DocSection(int line, int page, int first, int end, bool closed) override;
  void EndLine(int line) override;

  // The length of the text the loader read: where a zero byte ended it,
  // when one did.
  uint64_t TextBytes() const { return textBytes_; }

  // Adds the warnings about the file as a whole for a file that loaded
  // (`textAfterZero`: a zero byte ended the text and some other byte
  // follows it), and puts every warning in line order.
  void Finish(bool loaded, bool textAfterZero);
  const std::vector<Diagnostic>& Diagnostics() const { return warnings_; }

private:
  void Warn(int line, const char* code, std::string message);
  // A text the window shows: a title, a credit, a name or a document line.
  void ShownText(int line, std::string_view bytes);
  // Lines [first, end) that the window shows, as the one piece of the text
  // `bytes` that they cover.
  void ShownTexts(int first, int end, std::string_view bytes);
  std::string_view Line(int line) const;

  const TStringList* lines_ = nullptr;  // only while the load runs
  uint64_t textBytes_ = 0;
  int zeroLine_ = 1;
  bool bom_ = false;
  std::vector<Diagnostic> warnings_;
  std::vector<Diagnostic> fileWide_;  // reported only when the file loads

  std::vector<int> pageLines_;                // the name line of each page
  std::vector<std::vector<int>> flagLines_;  // the name line of each flag, per page
  std::map<int32_t, std::pair<int, int>> offsets_;  // the first flag at each offset

  int firstHighLine_ = 0;  // the first shown text with a byte of 0x80 or more
  bool allHighUtf8_ = true;
  int firstBadCp932Line_ = 0;
};

// True when some byte other than zero follows the zero byte at `zeroAt` of
// the file `path`, where the loader stopped reading (WarningObserver::
// TextBytes). Holes of a sparse file are passed over unread; a file that
// cannot be read, or no longer holds that zero byte, says no.
bool TextAfterZero(const std::string& path, uint64_t zeroAt);
