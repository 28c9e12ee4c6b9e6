/*
 * Drives the real program's windows for GUI tests. GuiTest::Start builds the program's argv and
 * application object and creates its forms; Stop checks that every queued message-box and dialog
 * answer was used, then tears down the application and the global project state. Input goes
 * through QTest clicks and keys as a user's would. The seams report unscripted boxes and dialogs
 * as failures unless a RealBoxesAndDialogs is alive. WhenFound polls from a main-loop timer so
 * that a test can act inside modal loops and popups. RunCaseInChild re-runs one named case of this
 * test binary in a fresh process with a chosen environment.
 */
#include "gui_support.h"

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QAbstractItemView>
#include <QPointer>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qmt_test {

void GuiTest::Start(const std::vector<std::string>& args, bool show) {
  // The strings and the pointer array are members so that argv stays valid for the application
  // object's whole life.
  argvStore_ = {QMT_BINARY_DIR "/src/app/qmtedit"};
  argvStore_.insert(argvStore_.end(), args.begin(), args.end());
  argv_.clear();
  for (auto& s : argvStore_) argv_.push_back(s.data());
  argv_.push_back(nullptr);
  // Project globals are cleared so that nothing loaded by an earlier test shows in this one's
  // title or tabs.
  ProjectTitle.clear();
  ProjectFileName.clear();
  ProjectCredit.clear();
  app = std::make_unique<TApplication>(static_cast<int>(argvStore_.size()), argv_.data());
  ASSERT_TRUE(CreateApplicationForms());
  if (show) {
    Form1->show();
    QApplication::setActiveWindow(Form1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }
}

void GuiTest::Stop() {
  if (!app) return;
  // An unused queued answer means the test expected a box or dialog that never came.
  EXPECT_EQ(MessageBoxSeam.Pending(), 0) << "a queued message box answer was not used";
  EXPECT_EQ(OpenDialogSeam.Pending(), 0) << "a queued dialog answer was not used";
  if (Form1 && Form1->isVisible()) Form1->hide();
  // The form pointers are nulled after the application goes, so that nothing later reaches a
  // destroyed form; Stop also runs from TearDown, and the early return makes a second call
  // harmless.
  app.reset();
  Form1 = nullptr;
  Form2 = nullptr;
  FreePageLists();
  MessageBoxSeam.Clear();
  OpenDialogSeam.Clear();
}

void GuiTest::ChooseTab(int index) {
  ASSERT_LT(index, Tabs()->count());
  QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(index).center());
}

void GuiTest::ChooseFlag(int index) {
  TComboBox* combo = Form1->ComboBox1;
  ASSERT_LT(index, combo->count());
  // Open the list with a click, walk to the item with the arrow keys, take it
  // with Enter.
  QTest::mouseClick(combo, Qt::LeftButton);
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  // When the popup opens with no current row, one Down press makes a row current before counting.
  // From row 0 to index 2, that is two more Down presses.
  int at = std::max(0, view->currentIndex().row());
  if (!view->currentIndex().isValid()) {
    QTest::keyClick(view, Qt::Key_Down);
    at = std::max(0, view->currentIndex().row());
  }
  for (; at < index; ++at) QTest::keyClick(view, Qt::Key_Down);
  for (; at > index; --at) QTest::keyClick(view, Qt::Key_Up);
  ASSERT_EQ(view->currentIndex().row(), index);
  QTest::keyClick(view, Qt::Key_Return);
  // Waits until Enter has closed the popup, so the next step acts on the committed choice.
  QTRY_VERIFY(!view->window()->isVisible());
}

void GuiTest::Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

void GuiTest::Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(w, key, mods); }

void GuiTest::TypeReplacing(TEdit* edit, const QString& text) {
  Click(edit);
  Key(edit, Qt::Key_End);
  // End then Shift+Home selects the whole single-line text, so the typed or pasted text replaces
  // it.
  Key(edit, Qt::Key_Home, Qt::ShiftModifier);
  if (text.isEmpty()) {
    // Typing nothing would leave the selection in place, so an empty text is made by deleting the
    // selection.
    Key(edit, Qt::Key_Delete);
    return;
  }
  QTest::keyClicks(edit, text);
}

void GuiTest::PasteReplacing(TEdit* edit, const QString& text) {
  // The system clipboard is overwritten, which other tests reading it will see.
  QApplication::clipboard()->setText(text);
  Click(edit);
  Key(edit, Qt::Key_End);
  Key(edit, Qt::Key_Home, Qt::ShiftModifier);
  Key(edit, Qt::Key_V, Qt::ControlModifier);
}

std::vector<ShownMessageBox> GuiTest::TakeBoxes() {
  std::vector<ShownMessageBox> boxes = MessageBoxSeam.Shown();
  MessageBoxSeam.Clear();
  return boxes;
}

QStringList GuiTest::TabTexts() const {
  QStringList out;
  // The texts as shown: the strip holds each "&" doubled.
  for (int i = 0; i < Tabs()->count(); ++i) out << Tabs()->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
  return out;
}

QStringList GuiTest::FlagItems() const {
  QStringList out;
  for (int i = 0; i < Form1->ComboBox1->count(); ++i) out << Form1->ComboBox1->itemText(i);
  return out;
}

void FailUnscriptedBoxesAndDialogs() {
  // ADD_FAILURE is non-fatal, so the seam can still return its default answer and the program goes
  // on instead of waiting for a user.
  MessageBoxSeam.SetUnscripted([](const ShownMessageBox& box) {
    ADD_FAILURE() << "unscripted message box: " << box.caption.toStdString() << ": " << box.text.toStdString();
  });
  OpenDialogSeam.SetUnscripted([](const ShownOpenDialog& d) {
    ADD_FAILURE() << "unscripted open dialog: " << d.title.toStdString();
  });
}

RealBoxesAndDialogs::RealBoxesAndDialogs() {
  // The failing handlers are lifted for this object's lifetime and put back by its destructor.
  MessageBoxSeam.SetUnscripted(nullptr);
  OpenDialogSeam.SetUnscripted(nullptr);
}

RealBoxesAndDialogs::~RealBoxesAndDialogs() { FailUnscriptedBoxesAndDialogs(); }

namespace {
// Polls from a timer of the main loop, which keeps running inside modal
// loops and popups, until `find` gives a shown widget; gives up (failing)
// when none comes.
void WhenFound(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& body) {
  // The timer has no parent and deletes itself once the widget is found or the wait is given up.
  auto* poll = new QTimer;
  // The connected lambda is not mutable, so its poll counter lives behind a shared pointer.
  auto polls = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, polls, find, body] {
    QWidget* w = find();
    if (!w || !w->isVisible()) {
      // 1000 polls at 10 ms give about ten seconds before the wait fails.
      if (++*polls < 1000) return;
      ADD_FAILURE() << "the awaited window was not shown";
    } else {
      body(w);
      // A window left open (the body failed half-way) would wait for a user.
      QTimer::singleShot(0, [shown = QPointer<QWidget>(w)] {
        if (!shown || !shown->isVisible()) return;
        ADD_FAILURE() << "the test left a window open";
        shown->close();
      });
    }
    // Each outcome stops the poll, so the body runs at most once.
    poll->stop();
    poll->deleteLater();
  });
  poll->start(10);
}
}  // namespace

void WhenModalShown(const std::function<void(QWidget*)>& body) {
  WhenFound([] { return QApplication::activeModalWidget(); }, body);
}

void WhenPopupShown(const std::function<void(QWidget*)>& body) {
  WhenFound([] { return QApplication::activePopupWidget(); }, body);
}

ChildRun RunCaseInChild(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& env) {
  // A filter must name a test exactly as Suite.Name, since a filter that matches nothing would let
  // the child exit 0.
  bool known = false;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count() && !known; ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count() && !known; ++j)
      known = filter == std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
  }
  if (!known) {
    ADD_FAILURE() << "no test named " << filter;
    return {};
  }
  // Flushes every C stream so that buffered output is neither written twice by a forked child nor
  // interleaved with the child's output.
  std::fflush(nullptr);
#ifdef _WIN32
  // This program again, waited for, with the variables set in this process
  // for the child to inherit and then put back.
  const auto wide = [](const std::string& s) { return QString::fromStdString(s).toStdWString(); };
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> before;
  for (const auto& [name, value] : env) {
    const std::wstring n = wide(name);
    // Each variable's old value is saved, with absence kept as nullopt, so it can be restored or
    // removed after the child ends.
    const wchar_t* old = _wgetenv(n.c_str());
    before.emplace_back(n, old ? std::optional<std::wstring>(old) : std::nullopt);
    _wputenv((n + L"=" + wide(value)).c_str());  // "NAME=" removes it
  }
  wchar_t self[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
  // The argument is quoted because _wspawnv joins arguments into one command line.
  const std::wstring arg = L"\"--gtest_filter=" + wide(filter) + L"\"";
  const wchar_t* childArgv[] = {L"child", arg.c_str(), L"--gtest_also_run_disabled_tests", nullptr};
  // An empty module path gives -1 without spawning.
  const intptr_t status = length ? _wspawnv(_P_WAIT, self, childArgv) : -1;
  // Restoring with an empty value removes a variable that was absent before.
  for (const auto& [name, value] : before) _wputenv((name + L"=" + value.value_or(L"")).c_str());
  ChildRun run;
  if (status >= 0) run.status = static_cast<int>(status);
  return run;
#else
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) {
      // An empty value removes the variable, as on Windows.
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    const std::string arg = "--gtest_filter=" + filter;
    // Re-executes this test binary, with disabled cases allowed so that the filter can name a
    // DISABLED_ case.
    execl("/proc/self/exe", "child", arg.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildRun run;
  // A failed fork, a failed wait or a death by signal all leave status -1.
  if (pid < 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
#endif
}

void ExpectErrorBox(const ShownMessageBox& box, const QString& text) {
  EXPECT_EQ(box.text, text);
  // The flags must be exactly MB_OK: no icon bits may be set.
  EXPECT_EQ(box.caption, QStringLiteral("エラー"));
  EXPECT_EQ(box.flags, MB_OK);
}

}  // namespace qmt_test
