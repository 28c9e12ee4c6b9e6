#pragma once
// A window of the test's own for the patcher: the target path, the
// selection and the open dialog's answer are the test's; the error boxes
// are kept to be looked at.
#include <string>
#include <utility>
#include <vector>

#include "patcher/patcher.h"

class FakeWindow : public PatcherWindow {
public:
  FakeWindow() = default;
  // With a page and a flag of it selected.
  FakeWindow(int selectedPage, int selectedFlag) : page(selectedPage), flag(selectedFlag) {}

  std::string path;
  int page = -1;
  int flag = -1;
  std::vector<std::string> errors;
  // The dialog's script: whether it is confirmed and with which path.
  bool dialogConfirms = false;
  std::string dialogPath;
  std::vector<std::pair<std::string, int>> dialogShowings;  // title, filter index

  std::string TargetPath() override { return path; }
  void SetTargetPath(const std::string& p) override { path = p; }
  bool ShowOpenDialog(const std::string& title, int filterIndex, std::string& chosen) override {
    dialogShowings.emplace_back(title, filterIndex);
    if (!dialogConfirms) return false;
    chosen = dialogPath;
    return true;
  }
  int SelectedPage() override { return page; }
  int SelectedFlag() override { return flag; }
  void ShowError(const std::string& message) override { errors.push_back(message); }
};
