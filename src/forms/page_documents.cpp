#include "forms/page_documents.h"

#include <QPointer>
#include <algorithm>
#include <array>

#include "platform/memo.h"
#include "project/tables.h"
#include "text/cp932.h"

namespace {

// Children of the memo's parent, as its own view is: they go with the window.
std::array<QPointer<TMemoView>, MaxPages> Views;

// What the memo shows of a page's document at most. Qt's text document
// keeps about 460 bytes for every line and lays out a line whole, at about
// 45 bytes a character, so a project of a million empty document lines took
// 480 MiB in the window and one line of 8 Mi characters 370 MiB; real
// documents are a few KB. Within these limits a project stays within the
// window's memory goal (2 x the file + 16 bytes a line + 64 MiB). What is
// cut is marked by a last line "…"; the tables keep every byte.
constexpr int MaxShownLines = 100'000;
constexpr qsizetype MaxShownChars = qsizetype{6} << 20;
constexpr qsizetype MaxLineChars = qsizetype{64} << 10;

// The lines decoded from code page 932 and joined by "\n", in one string,
// within the limits above.
QString DocumentText(const TStringList& lines) {
  const int count = std::min(lines.Count(), MaxShownLines);
  // Each byte decoded gives at most one UTF-16 unit; each line end is one,
  // and the mark of a cut two. No line is decoded once MaxShownChars are.
  qsizetype units = 2;
  for (int i = 0; i < count; ++i)
    units += std::min(static_cast<qsizetype>(lines.Line(i).size()), 2 * MaxLineChars) + 1;
  units = std::min(units, MaxShownChars + 2 * MaxLineChars + 3);
  QString text(units, Qt::Uninitialized);
  char16_t* const start = reinterpret_cast<char16_t*>(text.data());
  char16_t* at = start;
  bool cut = count < lines.Count();
  for (int i = 0; i < count; ++i) {
    if (at - start >= MaxShownChars) {
      cut = true;
      break;
    }
    if (i > 0) *at++ = u'\n';
    // Twice as many bytes as characters always give enough of them.
    const std::string_view line = lines.Line(i);
    const qsizetype shown = Cp932ToUtf16(line.substr(0, 2 * MaxLineChars), at);
    cut = cut || shown > MaxLineChars || line.size() > 2 * MaxLineChars;
    at += std::min(shown, MaxLineChars);
  }
  if (cut) {
    *at++ = u'\n';
    *at++ = u'…';
  }
  text.resize(at - start);
  return text;
}

}  // namespace

void ShowPageDocument(TMemo* memo, int page) {
  QPointer<TMemoView>& view = Views[static_cast<size_t>(page)];
  if (!view) view = memo->NewView(DocumentText(*PageDocs[page]));
  memo->ShowView(view);
}

void DropPageDocuments(TMemo* memo) {
  memo->SetLines({});
  for (QPointer<TMemoView>& view : Views) delete view.data();
}
