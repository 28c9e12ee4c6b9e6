#pragma once
// The fixture of the memo tests: the main window's memo, driven as a user
// drives it, with the mouse at a line and column of its text, keys, Ctrl+C
// and its context menu.
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTimer>
#include <functional>

#include "gui_support.h"

namespace qmt_test {

// The helpers are public: tables of cases drive the memo through them.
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

}  // namespace qmt_test
