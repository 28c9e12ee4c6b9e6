// The document memo's text of each page in the main window: the page's own
// lines decoded from code page 932, shown from the top with nothing
// selected, also when shown again, and the new project's after another load.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QScrollBar>
#include <QTextBlock>

#include "gui_support.h"

namespace qmt_test {
namespace {

class PageText : public GuiTest {
protected:
  // Starts the program with `project`, or loads it into the running one.
  void Load(const std::string& project) {
    if (!app) {
      Start({project});
      memo = Form1->Memo1;
    } else {
      ProjectFileName = project;
      LoadProject();
    }
  }
  // Selects from the caret to the end of the text, as the keys do.
  void SelectToEnd() {
    View()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(View(), Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  }
  TMemoView* View() const { return memo->View(); }

  TMemo* memo = nullptr;
};

// Page 0's document starts with code page 932 bytes, 日本語 and halfwidth
// ｶﾅ, and runs on for 48 more lines: more than the memo shows at once.
std::string TwoPages() {
  std::string doc = "\x93\xfa\x96\x7b\x8c\xea\n\xb6\xc5\n";
  for (int i = 2; i < 50; ++i) doc += "line " + std::to_string(i) + "\n";
  return "#tab\nFirst\nf\n1\n#doc\n" + doc + "#eodoc\n#tab\nSecond\ng\n2\n#doc\nsecond page\n#eodoc\n#end\n";
}

TEST_F(PageText, EachPageShowsItsOwnLinesFromTheTopWithNothingSelected) {
  Load(dir.Write("p.qmt", TwoPages()));
  QStringList first{QString::fromUtf8("日本語"), QString::fromUtf8("ｶﾅ")};
  for (int i = 2; i < 50; ++i) first << "line " + QString::number(i);
  EXPECT_EQ(memo->Lines(), first);
  SelectToEnd();
  ASSERT_TRUE(View()->textCursor().hasSelection());
  ASSERT_GT(View()->verticalScrollBar()->value(), 0);

  ChooseTab(1);
  EXPECT_EQ(memo->Lines(), QStringList{"second page"});
  ChooseTab(0);
  EXPECT_EQ(memo->Lines(), first);
  EXPECT_FALSE(View()->textCursor().hasSelection());
  EXPECT_EQ(View()->textCursor().position(), 0);
  EXPECT_EQ(View()->verticalScrollBar()->value(), 0);

  // The page shown once more while it is shown.
  SelectToEnd();
  ASSERT_TRUE(View()->textCursor().hasSelection());
  ShowPage(0);
  EXPECT_FALSE(View()->textCursor().hasSelection());
  EXPECT_EQ(View()->verticalScrollBar()->value(), 0);
}

TEST_F(PageText, AnotherLoadShowsTheNewTextOfEveryPage) {
  const std::string project = dir.Write("p.qmt", TwoPages());
  Load(project);
  ChooseTab(1);
  ChooseTab(0);
  // The same file name with new contents, loaded again.
  dir.Write("p.qmt", "#tab\nOnly\nf\n1\n#doc\nnew text\n#eodoc\n#tab\nTwo\n#doc\nnew second\n#eodoc\n#end\n");
  Load(project);
  EXPECT_EQ(memo->Lines(), QStringList{"new text"});
  ChooseTab(1);
  EXPECT_EQ(memo->Lines(), QStringList{"new second"});

  // A failed load leaves the memo empty, and the next good one fills it.
  MessageBoxSeam.QueueAnswer(IDOK);
  Load(dir.Write("bad.qmt", "#tab\nP\nf\nnot a number\n#end\n"));
  ASSERT_EQ(TakeBoxes().size(), 1u);
  EXPECT_TRUE(memo->Lines().isEmpty());
  Load(project);
  EXPECT_EQ(memo->Lines(), QStringList{"new text"});
}

// A page shown again is drawn from the lines laid out when it was last in
// view, not laid out anew as a whole (in time that grows with its lines).
TEST_F(PageText, APageShownAgainKeepsItsLaidOutLines) {
  Load(dir.Write("p.qmt", TwoPages()));
  View()->viewport()->repaint();
  ASSERT_GT(View()->document()->findBlockByNumber(1).layout()->lineCount(), 0) << "the second line is in view";
  ChooseTab(1);
  ChooseTab(0);
  EXPECT_GT(View()->document()->findBlockByNumber(1).layout()->lineCount(), 0);
}

// Each page's text has a view of its own in the memo's place: one shows at a
// time, a screen reader reads it as the memo, the keyboard focus stays in the
// memo from one to the next, and a load drops the views of the pages before.
TEST_F(PageText, OneViewShowsAtATimeInTheMemosPlace) {
  const std::string project = dir.Write("p.qmt", TwoPages());
  Load(project);
  ChooseTab(1);
  const QList<TMemoView*> views = Form1->GroupBox3->findChildren<TMemoView*>();
  EXPECT_EQ(views.size(), 3) << "the memo's own view and one for each page shown";
  for (const TMemoView* view : views) EXPECT_EQ(view->isVisible(), view == View());
  EXPECT_EQ(View()->geometry(), QRect(4, 12, 281, 57));
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(View());
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->text(QAccessible::Name), "Document");
  ASSERT_NE(a11y->textInterface(), nullptr);
  EXPECT_EQ(a11y->textInterface()->text(0, a11y->textInterface()->characterCount()), "second page");

  // The project opened again from the menu with the focus in the memo.
  Click(View()->viewport());
  ASSERT_TRUE(View()->hasFocus());
  OpenDialogSeam.QueueAnswer(QString::fromStdString(project));
  Key(View(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(OpenDialogSeam.Shown().size(), 1u);
  EXPECT_EQ(memo->Lines().value(2), "line 2");
  EXPECT_TRUE(View()->hasFocus());
  EXPECT_EQ(Form1->GroupBox3->findChildren<TMemoView*>().size(), 2) << "the memo's own view and the first page's";
}

// The memo is no Tab stop; Tab and Shift+Tab leave a page's view for the
// controls on either side of the memo's own place in the Tab order.
TEST_F(PageText, TabLeavesAPagesViewAsItLeavesTheMemo) {
  Load(dir.Write("p.qmt", TwoPages()));
  ChooseTab(1);
  const std::pair<Qt::KeyboardModifiers, QWidget*> cases[] = {{Qt::NoModifier, Form1->Edit4},
                                                              {Qt::ShiftModifier, Form1->Button5}};
  for (const auto& [mods, next] : cases) {
    Click(View()->viewport());
    ASSERT_TRUE(View()->hasFocus());
    Key(View(), Qt::Key_Tab, mods);
    EXPECT_EQ(QApplication::focusWidget(), next) << (mods ? "Shift+Tab" : "Tab");
  }
}

}  // namespace
}  // namespace qmt_test
