// What the window needs of its controls, checked on the real widgets: the
// traps of the toolkit underneath (edit length limits, shortcuts that a
// focused edit field would swallow, events raised by the program's own
// changes), the exception report, and the seams.
#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>
#include <memory>
#include <QTimer>
#include <cstdlib>

#include "gui_support.h"
#include "text/exceptions.h"

namespace qmt_test {
namespace {

class PlatformTest : public GuiTest {};

TEST_F(PlatformTest, TabStripRaisesChangeOnlyOnUserChoice) {
  Start();
  int changes = 0;
  TTabControl* tabs = Form1->TabControl1;
  tabs->OnChange = [&] { ++changes; };
  tabs->SetTabs({"one", "two", "three"});
  EXPECT_EQ(tabs->TabIndex(), 0) << "the first tab put into an empty strip is selected";
  QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(2).center());
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(changes, 1);
  tabs->SetTabs({"a", "b"});  // replaced while tab 2 is selected
  EXPECT_EQ(tabs->TabIndex(), 0);
  tabs->SetTabs({});
  EXPECT_EQ(tabs->TabIndex(), -1);
  EXPECT_EQ(changes, 1);

  // Clicking gives the strip the focus; the arrow keys then choose.
  tabs->SetTabs({"one", "two", "three"});
  Form1->Edit4->setFocus();
  QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(0).center());
  EXPECT_TRUE(Tabs()->hasFocus());
  EXPECT_EQ(changes, 1) << "clicking the selected tab chooses nothing new";
  Key(Tabs(), Qt::Key_Right);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 2);
}

TEST_F(PlatformTest, TabsAreAsWideAsTheirCaptions) {
  Start();
  Form1->TabControl1->SetTabs({"A", "A much longer caption"});
  const int narrow = Tabs()->tabRect(0).width();
  const int wide = Tabs()->tabRect(1).width();
  EXPECT_LT(narrow, 60);
  EXPECT_GT(wide, narrow + 60);
  EXPECT_LT(narrow + wide, 305) << "tabs not stretched across the strip";
}

TEST_F(PlatformTest, DropDownListRaisesChangeOnlyOnUserChoice) {
  Start();
  int changes = 0;
  TComboBox* combo = Form1->ComboBox1;
  combo->OnChange = [&] { ++changes; };
  combo->SetItems({"x", "y", "z"});
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetItems({});
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->ItemIndex(), -1) << "index 0 in an empty list selects nothing";
  EXPECT_EQ(changes, 0);

  combo->SetItems({"x", "y", "z"});
  combo->SetItemIndex(0);
  ChooseFlag(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  Key(combo, Qt::Key_Up);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 2);
}

TEST_F(PlatformTest, UnscriptedBoxAndDialogFailAtOnceInsteadOfHanging) {
  Start();
  int boxes = 0, dialogs = 0;
  MessageBoxSeam.SetUnscripted([&](const ShownMessageBox&) { ++boxes; });
  OpenDialogSeam.SetUnscripted([&](const ShownOpenDialog&) { ++dialogs; });
  EXPECT_EQ(ShowMessageBox("t", "c", MB_OK), IDOK);
  EXPECT_FALSE(Form1->OpenDialog1->Execute());
  FailUnscriptedBoxesAndDialogs();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(dialogs, 1);
  TakeBoxes();
}

TEST_F(PlatformTest, MemoKeepsDocumentLinesAndTypingChangesNothing) {
  Start();
  const QStringList lines{"short", "", QString(400, QLatin1Char('w'))};
  Form1->Memo1->SetLines(lines);
  EXPECT_EQ(Form1->Memo1->Lines(), lines);
  TMemoView* view = Form1->Memo1->View();
  Click(view->viewport());
  ASSERT_TRUE(view->hasFocus());
  QApplication::clipboard()->setText("pasted");
  QTest::keyClicks(view, "typed");
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space})
    Key(view, key);
  Key(view, Qt::Key_V, Qt::ControlModifier);
  Key(view, Qt::Key_X, Qt::ControlModifier);
  Key(view, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Form1->Memo1->Lines(), lines) << "the memo is read-only";
}

}  // namespace
}  // namespace qmt_test
