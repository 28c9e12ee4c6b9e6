#pragma once
// The main window.
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/open_dialog.h"
#include "text/string_list.h"

class TForm1 : public TForm {
public:
  TForm1();

  TTabControl* TabControl1;
  TLabel* Label1;
  TButton* Button5;
  TGroupBox* GroupBox4;
  TEdit* Edit4;
  TButton* Button6;
  TMainMenu* MainMenu1;
  TMenuItem* FileF1;
  TMenuItem* KO1;
  TMenuItem* K1;
  TMenuItem* N1;
  TMenuItem* KQ1;
  TMenuItem* H1;
  TMenuItem* KA1;
  TGroupBox* GroupBox2;
  TComboBox* ComboBox1;
  TGroupBox* GroupBox1;
  TLabel* Label2;
  TLabel* Label3;
  TEdit* Edit2;
  TEdit* Edit3;
  TGroupBox* GroupBox3;
  TMemo* Memo1;
  TButton* Button4;
  TBevel* Bevel1;
  TOpenDialog* OpenDialog1;
  TButton* Button3;

  void Edit2Change();
  void Edit3Change();
  void FormCreate();
  void KA1Click();
  void Button6Click();
  void K1Click();
  void KO1Click();
  void TabControl1Change();
  void Button5Click();
  void Button4Click();
  void FormClose();
  void Button3Click();
  void ComboBox1Change();
  void KQ1Click();

private:
  void LoadResource();
  TMenuItem menuItems_[7];
  TOpenDialog openDialog_;
};

extern TForm1* Form1;

void ShowFlagValue();
void ShowPage(int page);

// Installs the main window as what the loader and the patcher show and ask.
void LinkMainWindow();

// Project-file bytes (code page 932) as display text.
QString AnsiText(const std::string& bytes);
// A list's entries as tab and list captions, each cut to what a screen can
// show.
QStringList AnsiCaptions(const TStringList& list);
