#pragma once
// The project file loader: from the file named by ProjectFileName into the
// project tables.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/string_list.h"

constexpr int ErrEndOfFile = -1;
constexpr int ErrBadOffset = -2;
constexpr int ErrTooManyPages = -3;
constexpr int ErrTooManyFlags = -4;

// What the loader needs of the window that shows the project. The main
// window installs one; without one (the command-line tool) nothing is shown.
class LoaderWindow {
public:
  virtual ~LoaderWindow() = default;
  // The title label's caption: project-file bytes, code page 932.
  virtual void SetTitleCaption(const std::string& bytes) = 0;
  // Replaces the tabs by a copy of the page names.
  virtual void SetTabs(const TStringList& names) = 0;
  virtual void RepaintTabs() = 0;
  virtual void ShowPage(int page) = 0;
  virtual void ShowFlagValue() = 0;
  // The modal error box: caption "エラー", OK only, no icon. UTF-8 text.
  virtual void ShowLoadError(const std::string& message) = 0;
};
void SetLoaderWindow(LoaderWindow* window);

// Watches one load as the loader walks the file, for qmt check's warnings.
// It only looks: a load with an observer fills the tables exactly as one
// without. Lines are 0-based indexes into the lines handed to LinesRead,
// which stay valid until the load returns. The window passes none.
class LoadObserver {
public:
  virtual ~LoadObserver() = default;
  // The file has been read and cut into `lines`; the walk starts.
  virtual void LinesRead(const TStringList& lines) = 0;
  // A line read at the top level that is no directive, and so ignored.
  virtual void IgnoredLine(int line) = 0;
  // The line taken by the "#title" or "#copy" just before it.
  virtual void TakenText(int line) = 0;
  virtual void PageName(int line, int page) = 0;
  virtual void FlagName(int line, int page, int flag) = 0;
  virtual void FlagOffset(int line, int page, int flag, int32_t offset) = 0;
  // The "#doc" on `line` and its section, lines [first, end), for `page`;
  // a page of -1 stores nothing and passes over the line after "#doc".
  // `closed` when an "#eodoc" ended the section.
  virtual void DocSection(int line, int page, int first, int end, bool closed) = 0;
  // The "#end" on `line` ended the reading.
  virtual void EndLine(int line) = 0;
};

// The message of a failure code (UTF-8), as the error box shows it.
std::string LoadErrorMessage(int code);

// Loads the file named by ProjectFileName. Returns 0, or a failure code
// after the failure has been shown and the project emptied. A file that
// cannot be opened empties the project and the window as a failed load does
// (without a box of its own) and then lets the EFOpenError through.
// With an observer, the load is also reported to it step by step.
int LoadProject(LoadObserver* observer = nullptr);

// 1-based number of the line the last load stopped on, for "FILE:LINE"
// reports:
// - after a failure code: the failing line (the bad offset line, the name
//   line of the 17th page or flag), or the file's last line when the lines
//   ran out (ErrEndOfFile);
// - after a success: the "#end" line that ended the walk, or else the
//   file's last line (the line count; 0 for a file without lines);
// - 0 before any load and when the file could not be opened or read.
int LoadStopLine();

// The line the last failed load stopped on and the line before it, as the
// file has them (each cut after LoadStopTextBytes), for messages that quote
// them: the bad offset line and the flag name before it, or the name line
// of the 17th page or flag. Both empty before any load, after a success and
// when the lines ran out (ErrEndOfFile).
constexpr size_t LoadStopTextBytes = 1024;
struct LoadStopTexts {
  std::string line;
  std::string before;
};
const LoadStopTexts& LoadStopText();

// The steps of a load, each one of the format's rules; LoadProject runs
// them.
int ParseProject();
int ParseTabSection(int& cursor, int count);
void ParseDocSection(int& cursor, int count, int page);
int AddPage(int& cursor, int count);
int AddFlag(int& cursor, int count, int page);
// Stores and returns the offset on line `cursor`, or ErrBadOffset when the
// line is not a whole number or the number is negative.
int ReadOffset(int cursor, int32_t& destination);
int SkipBlankLines(int& cursor, int count);
void ResetProject(int code);

// The offset syntax alone: leading spaces, then decimal with an optional
// sign or hexadecimal after $, x, X, 0x, 0X (at most 8 significant digits,
// a 32-bit pattern). Returns false when `line` is not a whole number; a
// negative number is returned as read (the loader refuses it).
bool ParseOffsetText(std::string_view line, int32_t& value);
