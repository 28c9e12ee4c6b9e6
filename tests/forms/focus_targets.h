#pragma once
// The main window's controls that can hold the keyboard focus, by their
// names in the form resource.
#include <QWidget>
#include <string>

#include "forms/main.h"

namespace qmt_test {

// The widget that takes the focus for the control of this name (the tab
// strip's is its bar, the memo's its view); nullptr for any other name.
inline QWidget* FocusTarget(const std::string& name) {
  if (name == "Edit4") return Form1->Edit4;
  if (name == "Button6") return Form1->Button6;
  if (name == "TabControl1") return Form1->TabControl1->Bar();
  if (name == "ComboBox1") return Form1->ComboBox1;
  if (name == "Edit2") return Form1->Edit2;
  if (name == "Edit3") return Form1->Edit3;
  if (name == "Button3") return Form1->Button3;
  if (name == "Button4") return Form1->Button4;
  if (name == "Button5") return Form1->Button5;
  if (name == "Memo1") return Form1->Memo1->View();
  return nullptr;
}

}  // namespace qmt_test
