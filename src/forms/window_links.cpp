// What the loader and the patcher reach of the main window.
#include "forms/main.h"
#include "forms/page_documents.h"
#include "patcher/patcher.h"
#include "platform/application.h"
#include "platform/path_text.h"
#include "project/loader.h"

namespace {
const QString ErrorCaption = QStringLiteral("エラー");

class MainLoaderWindow : public LoaderWindow {
public:
  void SetTitleCaption(const std::string& bytes) override { Form1->Label1->SetCaption(AnsiText(bytes)); }
  // Every load, and every emptying after a failed one, replaces the tabs
  // before it shows a page: the pages' texts made so far are the old ones.
  void SetTabs(const TStringList& names) override {
    DropPageDocuments(Form1->Memo1);
    Form1->TabControl1->SetTabs(AnsiCaptions(names));
  }
  void RepaintTabs() override { Form1->TabControl1->Update(); }
  void ShowPage(int page) override { ::ShowPage(page); }
  void ShowFlagValue() override { ::ShowFlagValue(); }
  void ShowLoadError(const std::string& message) override {
    Application->MessageBox(QString::fromStdString(message), ErrorCaption, MB_OK);
  }
};

class MainPatcherWindow : public PatcherWindow {
public:
  std::string TargetPath() override { return TextToPath(Form1->Edit4->Text()); }
  void SetTargetPath(const std::string& path) override { Form1->Edit4->SetText(PathToText(path)); }
  bool ShowOpenDialog(const std::string& title, int filterIndex, std::string& path) override {
    Form1->OpenDialog1->Title = QString::fromStdString(title);
    Form1->OpenDialog1->FilterIndex = filterIndex;
    if (!Form1->OpenDialog1->Execute()) return false;
    path = TextToPath(Form1->OpenDialog1->FileName);
    return true;
  }
  int SelectedPage() override { return Form1->TabControl1->TabIndex(); }
  int SelectedFlag() override { return Form1->ComboBox1->ItemIndex(); }
  void ShowError(const std::string& message) override {
    Application->MessageBox(QString::fromStdString(message), ErrorCaption, MB_OK);
  }
};

MainLoaderWindow g_loaderWindow;
MainPatcherWindow g_patcherWindow;
}  // namespace

void LinkMainWindow() {
  SetLoaderWindow(&g_loaderWindow);
  SetPatcherWindow(&g_patcherWindow);
}
