#include "forms/page_documents.h"

#include <QPointer>
#include <array>

#include "platform/cp932.h"
#include "platform/memo.h"
#include "project/tables.h"

namespace {

// Children of the memo's parent, as its own view is: they go with the window.
std::array<QPointer<TMemoView>, MaxPages> Views;

// The lines decoded from code page 932 and joined by "\n", in one string.
QString DocumentText(const TStringList& lines) {
  // Each byte gives at most one UTF-16 unit; each line end is one.
  qsizetype units = 0;
  for (int i = 0; i < lines.Count(); ++i) units += static_cast<qsizetype>(lines.Line(i).size()) + 1;
  QString text(units, Qt::Uninitialized);
  char16_t* const start = reinterpret_cast<char16_t*>(text.data());
  char16_t* at = start;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) *at++ = u'\n';
    at += Cp932ToUtf16(lines.Line(i), at);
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
