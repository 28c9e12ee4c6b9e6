#pragma once
// An unsorted list of byte strings that keeps the order of appending and
// allows duplicates. Entries are raw bytes: nothing converts their encoding.
//
// The entries are views: into the text that LoadFromFile or SetText read,
// held once in one block shared by every list that holds lines of it, or
// into the list's own copies of the strings given to Add. Not safe to use
// from two threads at once.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A text that lists share: its bytes and what keeps them alive.
struct SharedText {
  std::string_view bytes;
  std::shared_ptr<const void> owner;
  // Whether a CR that no LF follows ends a line somewhere in the bytes;
  // where none does, every CR stands right before an LF.
  bool loneCr = false;
};

class TStringList {
public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const { return static_cast<int>(lines_.size()); }
  // Entry i without a copy; valid while the list holds it.
  std::string_view Line(int i) const { return lines_[static_cast<size_t>(i)]; }

  // Appends a copy of `s` and returns its index.
  int Add(std::string_view s);
  void Clear();

  // Replaces the entries by the lines of `bytes`: LF, CR and CR LF each end
  // a line (LF CR is two line ends), a final line end adds no line, and a
  // zero byte ends the text.
  void SetText(std::string_view bytes);

  // Reads the file as it stood when it was opened (at most the size it had
  // then), as bytes up to its first zero byte, and cuts it into lines as
  // SetText does; nothing after the zero byte is read. Throws EFOpenError
  // when the file cannot be opened or read: missing, a folder or anything
  // else that is not a regular file, unreadable, or of unknown size (files
  // of /proc and /sys, whose stated size says nothing about their content).
  void LoadFromFile(const std::string& path);

  // The text that SetText or LoadFromFile cut; empty otherwise.
  const SharedText& Text() const { return text_; }

  // Appends the lines of `part`, cut as SetText cuts, sharing its bytes
  // instead of copying them. `part` lies in `text` and starts a line.
  void AddText(const SharedText& text, std::string_view part);
  // Appends entries first .. first + n - 1 of `from`, lines that it cut from
  // its Text(), sharing that text instead of cutting it again.
  void AddLines(const TStringList& from, int first, int n);
  // Makes room for `n` entries in all, so that appending them makes the
  // table once: growing it would hold it twice for a moment.
  void Reserve(int n) { lines_.reserve(static_cast<size_t>(n)); }

private:
  // Replaces the entries by the lines of `text`, whose LF and CR bytes
  // number `lineEnds` (CR LF counted once).
  void Cut(SharedText text, size_t lineEnds);
  // Appends the lines of `bytes`, which hold no zero byte; `loneCr` as in
  // SharedText.
  void AppendLines(std::string_view bytes, bool loneCr);
  // Keeps the bytes of `owner` alive as long as this list.
  void Share(const std::shared_ptr<const void>& owner);

  std::vector<std::string_view> lines_;
  SharedText text_;
  // The other bytes the entries point into: texts shared through AddText,
  // and the strings given to Add (a deque never moves what it holds).
  std::vector<std::shared_ptr<const void>> shared_;
  std::deque<std::string> added_;
};
