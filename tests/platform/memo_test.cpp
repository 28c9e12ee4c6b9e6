// The document memo of the main window, driven as a user drives it: long
// lines wrap, the mouse and the keys select (words by the toolkit's word
// boundaries, lines by a triple click), Ctrl+C copies, a drag carries the
// selection out, Shift+F10 and the Menu key open the context menu, screen
// readers read its text, caret and selection.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <functional>

#include "gui_support.h"

namespace qmt_test {
namespace {

// The helpers are public: the tables of cases below drive the memo through them.
class MemoTest : public GuiTest {
public:
  void SetUp() override {
    Start();
    box = Form1->Memo1;
    memo = box->View();
    QApplication::clipboard()->setText("untouched");
  }

  void Paint() {
    memo->viewport()->repaint();
    QApplication::processEvents();
  }

  // The place of character `col` of line `line` in the view: on its left
  // edge, or with `middle` halfway across it.
  QPoint At(int line, int col, bool middle = false) const {
    QTextCursor c(memo->document()->findBlockByNumber(line));
    c.setPosition(c.position() + col);
    const QRect left = memo->cursorRect(c);
    if (!middle) return left.center() + QPoint(1, 0);
    c.movePosition(QTextCursor::NextCharacter);
    return QPoint((left.center().x() + memo->cursorRect(c).center().x()) / 2, left.center().y());
  }
  QPoint LineEnd(int line) const { return At(line, memo->document()->findBlockByNumber(line).length() - 1); }

  void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(memo->viewport(), Qt::LeftButton, mods, p);
  }
  void Release(QPoint p) { QTest::mouseRelease(memo->viewport(), Qt::LeftButton, Qt::NoModifier, p); }
  void ClickAt(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, mods, p);
  }
  void DoubleClickAt(QPoint p) { QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, p); }
  // A mouse move with the left button held, as a drag sends it.
  void DragTo(QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, memo->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &move);
  }
  void MemoKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(memo, key, mods); }
  QString Copied() {
    MemoKey(Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
  }
  // The menu that `open` brings up, as its entries read (" (off)" marks a
  // disabled one); `choose` (an entry's text up to a tab) is then taken
  // with the keyboard, or the menu closed with Escape.
  QStringList ContextMenu(const std::function<void()>& open, const QString& choose = {}) {
    QStringList entries;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        entries << a->text() + (a->isEnabled() ? "" : " (off)");
        if (a->text().section('\t', 0, 0) == choose) chosen = a;
      }
      if (chosen) menu->setActiveAction(chosen);
      QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    open();
    return entries;
  }

  TMemo* box = nullptr;
  // The memo's own view, which SetLines fills and shows.
  TMemoView* memo = nullptr;
};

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

struct SelectCase {
  const char* name;
  std::function<void(MemoTest&)> select;
  const char* copied;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class Selecting : public MemoTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(Selecting, CopiesTheSelectionWithLinesJoinedByNewline) {
  box->SetLines({"alpha beta", "gamma", "delta epsilon", "これは　日本語　です"});
  Paint();
  GetParam().select(*this);
  EXPECT_EQ(memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'),
            QString::fromUtf8(GetParam().copied));
  EXPECT_EQ(Copied(), QString::fromUtf8(GetParam().copied));
  QApplication::clipboard()->setText("untouched");
  MemoKey(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(GetParam().copied)) << "Ctrl+Insert copies too";
}

INSTANTIATE_TEST_SUITE_P(
    , Selecting,
    ::testing::Values(
        SelectCase{"Drag",
                   [](MemoTest& t) {
                     t.Press(t.At(0, 0));
                     t.DragTo(t.At(1, 2));
                     t.DragTo(t.LineEnd(2));
                     t.Release(t.LineEnd(2));
                   },
                   "alpha beta\ngamma\ndelta epsilon"},
        SelectCase{"ShiftClick",
                   [](MemoTest& t) {
                     t.ClickAt(t.At(1, 0));
                     t.ClickAt(t.LineEnd(2), Qt::ShiftModifier);
                   },
                   "gamma\ndelta epsilon"},
        SelectCase{"ShiftArrows",
                   [](MemoTest& t) {
                     t.ClickAt(t.At(0, 0));
                     t.MemoKey(Qt::Key_Down, Qt::ShiftModifier);
                     t.MemoKey(Qt::Key_Down, Qt::ShiftModifier);
                     for (int i = 0; i < 5; ++i) t.MemoKey(Qt::Key_Right, Qt::ShiftModifier);
                   },
                   "alpha beta\ngamma\ndelta"},
        SelectCase{"ShiftCtrlEnd",
                   [](MemoTest& t) {
                     t.ClickAt(t.At(2, 0));
                     t.MemoKey(Qt::Key_Right, Qt::ControlModifier);
                     t.MemoKey(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
                   },
                   "epsilon\nこれは　日本語　です"},
        SelectCase{"DoubleClickOnAWord", [](MemoTest& t) { t.DoubleClickAt(t.At(2, 8, true)); }, "epsilon"},
        // The whole run of ideographs, not the one character clicked.
        SelectCase{"DoubleClickOnTheLastCharacterOfAJapaneseWord",
                   [](MemoTest& t) { t.DoubleClickAt(t.At(3, 6, true)); }, "日本語"},
        SelectCase{"DoubleClickInsideAJapaneseWord", [](MemoTest& t) { t.DoubleClickAt(t.At(3, 5, true)); },
                   "日本語"},
        SelectCase{"TripleClickSelectsTheLine",
                   [](MemoTest& t) {
                     t.DoubleClickAt(t.At(2, 2, true));
                     t.ClickAt(t.At(2, 2, true));
                   },
                   "delta epsilon\n"},
        SelectCase{"ContextMenuSelectAll",
                   [](MemoTest& t) {
                     t.ClickAt(t.At(1, 0));
                     const QPoint p = t.At(1, 0);
                     const QStringList entries = t.ContextMenu(
                         [&] {
                           QContextMenuEvent event(QContextMenuEvent::Mouse, p, t.memo->viewport()->mapToGlobal(p));
                           QApplication::sendEvent(t.memo->viewport(), &event);
                         },
                         "Select All");
                     // Ctrl+A is not offered: in this window it ends the program.
                     EXPECT_EQ(entries, (QStringList{"&Copy\tCtrl+C (off)", "Select All"}));
                   },
                   "alpha beta\ngamma\ndelta epsilon\nこれは　日本語　です"}),
    [](const auto& info) { return std::string(info.param.name); });

class MenuKeys : public MemoTest, public ::testing::WithParamInterface<QKeyCombination> {};

TEST_P(MenuKeys, OpenTheContextMenuWhoseCopyCopiesTheSelection) {
  box->SetLines({"one", "two"});
  Paint();
  ClickAt(At(0, 0));
  MemoKey(Qt::Key_Down, Qt::ShiftModifier);
  const QStringList entries =
      ContextMenu([&] { MemoKey(GetParam().key(), GetParam().keyboardModifiers()); }, "&Copy");
  EXPECT_EQ(entries, (QStringList{"&Copy\tCtrl+C", "Select All"}));
  EXPECT_EQ(QApplication::clipboard()->text(), "one\n");
}

INSTANTIATE_TEST_SUITE_P(, MenuKeys,
                         ::testing::Values(QKeyCombination(Qt::ShiftModifier, Qt::Key_F10),
                                           QKeyCombination(Qt::Key_Menu)),
                         [](const auto& info) { return info.index == 0 ? "ShiftF10" : "MenuKey"; });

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

// X11 fills its primary selection from whatever is selected, by mouse or by
// keys; Qt's offscreen platform has no primary selection. The e2e test
// document_memo checks it on a real X server.
TEST_F(MemoTest, KeyboardSelectionFillsThePrimarySelection) {
  if (!QApplication::clipboard()->supportsSelection())
    GTEST_SKIP() << "no primary selection on the " << QGuiApplication::platformName().toStdString()
                 << " platform (checked by e2e.document_memo under X11)";
  box->SetLines({"alpha beta"});
  ClickAt(At(0, 0));
  for (int i = 0; i < 5; ++i) MemoKey(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "alpha");
}

}  // namespace
}  // namespace qmt_test
