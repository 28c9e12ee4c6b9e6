// The main window's keyboard: the menu's shortcuts Ctrl+O and Ctrl+A work
// whichever control has the focus, the menu's captions with their access
// keys and shortcuts, and the order in which Tab walks the controls.
#include <QAction>
#include <QMenuBar>

#include "focus_targets.h"
#include "gui_support.h"

namespace qmt_test {
namespace {

class KeyboardTest : public GuiTest {};

const char* const FocusNames[] = {"Edit4", "Button6", "TabControl1", "ComboBox1", "Edit2",
                                  "Edit3", "Button3", "Button4",     "Button5",   "Memo1"};

class ShortcutFocus : public KeyboardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShortcutFocus, CtrlOOpensProjectDialog) {
  Start({dir.Write("p.qmt", "#tab\nP\nf\n1\n#end\n")});
  QWidget* w = FocusTarget(GetParam());
  w->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(w->hasFocus());
  OpenDialogSeam.QueueAnswer(std::nullopt);
  QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(OpenDialogSeam.Shown().size(), 1u);
  EXPECT_EQ(OpenDialogSeam.Shown()[0].title, "Open project file.");
}

// Ctrl+A ends the process at once with status 0. The death test's child
// runs the test again from its start, with a scratch folder of its own that
// it removes before it ends without unwinding.
TEST_P(ShortcutFocus, CtrlAEndsProgramWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Start({dir.Write("p.qmt", "#tab\nP\nf\n1\n#end\n")});
  QWidget* w = FocusTarget(GetParam());
  w->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(w->hasFocus());
  EXPECT_EXIT(
      {
        dir.Remove();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(, ShortcutFocus, ::testing::ValuesIn(FocusNames));

TEST_F(KeyboardTest, MenuShowsCaptionsAccessKeysAndShortcuts) {
  Start();
  const QList<QAction*> bar = Form1->MainMenu1->Bar()->actions();
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0]->text(), "ﾌｧｲﾙ(&F)");
  EXPECT_EQ(bar[1]->text(), "ﾍﾙﾌﾟ(&H)");
  const QList<QAction*> file = Form1->FileF1->Menu()->actions();
  ASSERT_EQ(file.size(), 4);
  EXPECT_EQ(file[0]->text(), "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙを開く(&O)");
  EXPECT_EQ(file[0]->shortcut().toString(QKeySequence::NativeText), "Ctrl+O");
  EXPECT_EQ(file[1]->text(), "ﾀｰｹﾞｯﾄﾌｧｲﾙを開く");
  EXPECT_TRUE(file[1]->shortcut().isEmpty());
  EXPECT_TRUE(file[2]->isSeparator());
  EXPECT_EQ(file[3]->text(), "終了(&Q)");
  EXPECT_EQ(file[3]->shortcut().toString(QKeySequence::NativeText), "Ctrl+A");
  const QList<QAction*> help = Form1->H1->Menu()->actions();
  ASSERT_EQ(help.size(), 1);
  EXPECT_EQ(help[0]->text(), "ﾊﾞｰｼﾞｮﾝ情報(&A)");
}

TEST_F(KeyboardTest, TabKeyWalksTheFocusOrderSkippingTheMemo) {
  Start({dir.Write("p.qmt", "#tab\nP\nf\n1\n#end\n")});
  Form1->Edit4->setFocus();
  const char* order[] = {"Edit4", "Button6", "TabControl1", "ComboBox1", "Edit2",
                         "Edit3", "Button3", "Button4",     "Button5",   "Edit4"};
  for (const char* name : order) {
    EXPECT_EQ(QApplication::focusWidget(), FocusTarget(name)) << name;
    Key(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

}  // namespace
}  // namespace qmt_test
