// The memo's text as the main window's document memo shows it: long lines
// wrap and the scroll bar reaches the last line, typing changes nothing, a
// drag carries the selection out, and screen readers read its text, caret
// and selection.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>

#include "memo_driver.h"

namespace qmt_test {
namespace {

class PlatformTest : public GuiTest {};

TEST_F(MemoTest, LongLinesWrapAndTheScrollBarReachesTheLastLine) {
  const QString longLine = QStringLiteral("word ").repeated(60).trimmed();
  QStringList lines;
  for (int i = 0; i < 30; ++i) lines << "line " + QString::number(i);
  lines.insert(1, longLine);
  lines << QStringLiteral("the last line");
  box->SetLines(lines);
  Paint();
  EXPECT_EQ(box->Lines(), lines);
  EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
  const QTextLayout* layout = memo->document()->findBlockByNumber(1).layout();
  const int wide = QFontMetrics(memo->font()).horizontalAdvance(longLine);
  EXPECT_GE(layout->lineCount(), wide / memo->viewport()->width() + 1) << "rows no wider than the view";
  EXPECT_TRUE(longLine.startsWith(longLine.mid(0, layout->lineAt(0).textLength()).trimmed()));
  EXPECT_TRUE(longLine.mid(0, layout->lineAt(0).textLength()).trimmed().endsWith("word")) << "wrapped at a word";

  QScrollBar* bar = memo->verticalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  bar->setValue(bar->maximum());
  Paint();
  const int last = memo->document()->blockCount() - 1;
  for (const QPoint p : {At(last, 0), LineEnd(last)})
    EXPECT_TRUE(memo->viewport()->rect().contains(p)) << "the last line shows whole";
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

// The text goes out as plain text; the memo keeps it (it is read-only, so a
// drag never moves text out of it).
TEST_F(MemoTest, DraggingTheSelectionCarriesItsText) {
  box->SetLines({"alpha beta", "gamma"});
  Paint();
  ClickAt(At(0, 6));
  MemoKey(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  // The drag's own loop ends at once on this platform; the drag object is
  // caught as it is made (a child of the memo's view, still being built
  // then) and read before it is deleted.
  struct Catch : QObject {
    QPointer<QObject> added;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ChildAdded) added = static_cast<QChildEvent*>(e)->child();
      return false;
    }
  } catcher;
  memo->viewport()->installEventFilter(&catcher);
  const QPoint from = At(0, 8, true);
  Press(from);
  for (int step = 1; step <= 4; ++step) DragTo(from + QPoint(step * QApplication::startDragDistance(), 30 * step));
  auto* drag = qobject_cast<QDrag*>(catcher.added.data());
  ASSERT_NE(drag, nullptr) << "no drag started";
  ASSERT_NE(drag->mimeData(), nullptr);
  EXPECT_EQ(drag->mimeData()->text(), "beta\ngamma");
  EXPECT_TRUE(drag->supportedActions() & Qt::CopyAction);
  Release(from);
  EXPECT_EQ(box->Lines(), (QStringList{"alpha beta", "gamma"}));
}

// What a screen reader asks of the memo through Qt's accessibility
// interface for text: the text, where the caret is, what is selected.
TEST_F(MemoTest, ScreenReadersReadTextCaretAndSelection) {
  box->SetLines({"alpha beta", "日本語"});
  Paint();
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(memo);
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->text(QAccessible::Name), "Document") << "named by its group box";
  EXPECT_TRUE(a11y->state().readOnly);
  EXPECT_TRUE(a11y->state().multiLine);
  QAccessibleTextInterface* text = a11y->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 14);
  EXPECT_EQ(text->text(0, text->characterCount()), QString::fromUtf8("alpha beta\n日本語"));

  ClickAt(At(0, 6));
  MemoKey(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(text->cursorPosition(), 14) << "at the end of the shorter line below";
  ASSERT_EQ(text->selectionCount(), 1);
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 14);

  // A screen reader may move the caret and select, as a user can.
  text->setSelection(0, 11, 14);
  EXPECT_EQ(Copied(), QString::fromUtf8("日本語"));
  EXPECT_EQ(box->Lines(), (QStringList{"alpha beta", "日本語"}));
}

}  // namespace
}  // namespace qmt_test
