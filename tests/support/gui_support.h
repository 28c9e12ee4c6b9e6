#pragma once
// Driving the real program's windows on Qt's offscreen platform, as a user
// would: clicks, keys, typing and pasting. Message boxes and the open dialog
// are scripted through their seams; an unscripted one fails the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "forms/main.h"
#include "forms/ver.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/open_dialog.h"
#include "files.h"
#include "project_test_support.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qmt_test {

// Starts the program with `args` (after the program name): the application
// object, both forms, the title; the main window shown and active.
class GuiTest : public ::testing::Test {
protected:
  void TearDown() override { Stop(); }

  void Start(const std::vector<std::string>& args = {}, bool show = true);
  void Stop();

  // Mouse and keyboard.
  void ChooseTab(int index);
  void ChooseFlag(int index);
  void Click(QWidget* w);
  // Replaces the field's whole text by typing `text` key by key.
  void TypeReplacing(TEdit* edit, const QString& text);
  // Replaces the field's whole text by pasting `text`.
  void PasteReplacing(TEdit* edit, const QString& text);
  void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);

  // Expects exactly these boxes since the last call, and forgets them.
  std::vector<ShownMessageBox> TakeBoxes();

  QTabBar* Tabs() const { return Form1->TabControl1->Bar(); }
  QStringList TabTexts() const;
  QStringList FlagItems() const;

  ScratchFolder dir;
  std::unique_ptr<TApplication> app;

private:
  std::vector<std::string> argvStore_;
  std::vector<char*> argv_;
};

// While one lives, message boxes and the open dialog are the real ones (the
// test answers them through their widgets); afterwards an unscripted one
// fails the test again.
class RealBoxesAndDialogs {
public:
  RealBoxesAndDialogs();
  ~RealBoxesAndDialogs();
};
// Unscripted boxes and dialogs fail the test instead of waiting for a user.
void FailUnscriptedBoxesAndDialogs();

// Runs `body` once the next modal widget of type T is shown, from inside its
// modal loop (call before whatever shows it).
template <class T>
void WhenShown(std::function<void(T*)> body);
void WhenModalShown(const std::function<void(QWidget*)>& body);
// The same for the next popup (a context menu, say).
void WhenPopupShown(const std::function<void(QWidget*)>& body);

// Runs one disabled case of this test program in a child process of its own,
// with these environment variables set ("" removes one); returns its exit
// status (-1 when it did not exit). A name that names no test fails the
// calling test: the child would run nothing and end with status 0.
struct ChildRun {
  int status = -1;
};
ChildRun RunCaseInChild(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& env);

// Error box as the loader and the patcher show it: caption "エラー", OK, no icon.
void ExpectErrorBox(const ShownMessageBox& box, const QString& text);

template <class T>
void WhenShown(std::function<void(T*)> body) {
  WhenModalShown([body](QWidget* w) {
    auto* t = qobject_cast<T*>(w);
    if (!t) {
      ADD_FAILURE() << "a " << w->metaObject()->className() << " was shown instead";
      w->close();
      return;
    }
    body(t);
  });
}

}  // namespace qmt_test
