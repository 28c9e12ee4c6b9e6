// The document memo's text of each page in the main window: the page's own
// lines decoded from code page 932, shown from the top with nothing
// selected, also when shown again, and the new project's after another load.
#include <QScrollBar>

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
    memo->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  }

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
  ASSERT_TRUE(memo->textCursor().hasSelection());
  ASSERT_GT(memo->verticalScrollBar()->value(), 0);

  ChooseTab(1);
  EXPECT_EQ(memo->Lines(), QStringList{"second page"});
  ChooseTab(0);
  EXPECT_EQ(memo->Lines(), first);
  EXPECT_FALSE(memo->textCursor().hasSelection());
  EXPECT_EQ(memo->textCursor().position(), 0);
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0);

  // The page shown once more while it is shown.
  SelectToEnd();
  ASSERT_TRUE(memo->textCursor().hasSelection());
  ShowPage(0);
  EXPECT_FALSE(memo->textCursor().hasSelection());
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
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

}  // namespace
}  // namespace qmt_test
