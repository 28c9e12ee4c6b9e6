// The main window's display and its commands.
#include "forms/main.h"

#include <cstdlib>

#include "forms/page_documents.h"
#include "forms/ver.h"
#include "patcher/patcher.h"
#include "platform/application.h"
#include "platform/path_text.h"
#include "project/loader.h"
#include "project/tables.h"
#include "qmt_version.h"
#include "text/cp932.h"

TForm1* Form1 = nullptr;

namespace {
// Decodes straight into the string's own storage.
QString AnsiString(std::string_view bytes) {
  if (bytes.empty()) return {};
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  out.resize(static_cast<qsizetype>(Cp932ToUtf16(bytes, reinterpret_cast<char16_t*>(out.data()))));
  return out;
}
}  // namespace

QString AnsiText(const std::string& bytes) { return AnsiString(bytes); }

QStringList AnsiCaptions(const TStringList& list) {
  // A tab or a list item shows no more than a screen's width of its name, and
  // 4096 characters are wider than any screen at the window's font; the rest
  // of a longer name would only cost layout time and memory. Each byte gives
  // at most one character, so twice as many bytes always give enough.
  constexpr qsizetype MaxChars = 4096;
  QStringList out;
  out.reserve(list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    QString caption = AnsiString(list.Line(i).substr(0, 2 * MaxChars));
    caption.truncate(MaxChars);
    out << caption;
  }
  return out;
}

void ShowFlagValue() {
  const int page = Form1->TabControl1->TabIndex();
  const int flag = Form1->ComboBox1->ItemIndex();
  QString text = QStringLiteral("0");
  if (page >= 0 && flag >= 0) text = QString::number(static_cast<long>(FlagValues[page][flag]));
  Form1->Edit2->SetText(text);
}

void ShowPage(int page) {
  Form1->ComboBox1->SetItems(AnsiCaptions(*FlagNames[page]));
  ShowPageDocument(Form1->Memo1, page);
  Form1->ComboBox1->SetItemIndex(0);
}

void TForm1::TabControl1Change() {
  ShowPage(TabControl1->TabIndex());
  ShowFlagValue();
}

void TForm1::ComboBox1Change() { ShowFlagValue(); }

void TForm1::KO1Click() {
  OpenDialog1->Title = QStringLiteral("Open project file.");
  OpenDialog1->FilterIndex = 1;
  if (!OpenDialog1->Execute()) return;
  ProjectFileName = TextToPath(OpenDialog1->FileName);
  LoadProject();
}

void TForm1::FormCreate() {
  CopyToTextBuffer(ProjectCredit, NotLoadedCredit);
  CreatePageLists();
  if (Application->ParamCount() < 1) return;
  ProjectFileName = Application->ParamStr(1);
  if (Application->ParamCount() > 1) Edit4->SetText(PathToText(Application->ParamStr(2)));
  LoadProject();
}

void TForm1::FormClose() { FreePageLists(); }

void TForm1::KQ1Click() { std::exit(0); }

void TForm1::Button6Click() { SelectTargetFile(); }
void TForm1::K1Click() { SelectTargetFile(); }
void TForm1::Button3Click() { WriteSelectedFlagCommand(); }
void TForm1::Button4Click() { WriteSelectedPageCommand(); }
void TForm1::Button5Click() { WriteAllPagesCommand(); }

void TForm1::KA1Click() {
  Form2->Label2->SetCaption(QString::asprintf("Ver %s", ProgramVersion));
  Form2->Label5->SetCaption(AnsiText(ProjectCredit));
  Form2->Label1->SetCaption(Application->Title());
  Form2->SetIcon(Application->Icon());
  Form2->Image1->SetIcon(Form2->Icon());
  Form2->ShowModal();
}
