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
