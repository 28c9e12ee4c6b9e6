// Selecting in the memo and copying, as a user does: the mouse and the keys
// select (words by the toolkit's word boundaries, lines by a triple click),
// Ctrl+C and Ctrl+Insert copy, Shift+F10 and the Menu key open the context
// menu, and a selection fills X11's primary selection.
#include <QContextMenuEvent>

#include "memo_driver.h"

namespace qmt_test {
namespace {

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
