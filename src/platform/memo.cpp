#include "platform/memo.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

TMemoView::TMemoView(QWidget* parent, const QRect& place) : QPlainTextEdit(parent) {
  setGeometry(place);
  setReadOnly(true);
  // Read-only text is selectable by mouse only, unless told otherwise.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setFocusPolicy(Qt::ClickFocus);
  setTabChangesFocus(true);
  document()->setUndoRedoEnabled(false);
}

TMemo::TMemo(QWidget* parent, int left, int top, int width, int height)
    : QObject(parent), own_(new TMemoView(parent, QRect(left, top, width, height))), shown_(own_) {}

void TMemo::SetLines(const QStringList& lines) {
  own_->setPlainText(lines.join(QLatin1Char('\n')));
  ShowView(own_);
}

QStringList TMemo::Lines() const {
  QStringList lines;
  const QTextDocument* doc = shown_->document();
  if (doc->isEmpty()) return lines;
  lines.reserve(doc->blockCount());
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

TMemoView* TMemo::NewView(const QString& text) {
  auto* view = new TMemoView(own_->parentWidget(), own_->geometry());
  // Hidden until shown, also when its parent shows after it.
  view->hide();
  // Not the edit's setPlainText, which then sets the character format of
  // the whole text once more (a first view of 20,000 lines: 44 against 37 ms
  // of processor time, medians of four runs each).
  view->document()->setPlainText(text);
  return view;
}

void TMemo::ShowView(TMemoView* view) {
  if (view != shown_) {
    const bool focused = shown_->hasFocus();
    view->show();
    if (focused) view->setFocus(Qt::OtherFocusReason);
    shown_->hide();
    shown_ = view;
  }
  view->setTextCursor(QTextCursor(view->document()));
  view->verticalScrollBar()->setValue(0);
}

// The Menu key and Shift+F10 open the context menu at the caret. Where the
// window system turns the Menu key into a context menu event of its own
// (X11), the menu is open by the time the key arrives, and the key goes to it.
void TMemoView::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
  const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if (menuKey || shiftF10) {
    const QPoint at = cursorRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), event->modifiers());
    contextMenuEvent(&menu);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TMemoView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  // "Select All" without Ctrl+A beside it: in this window that key ends the
  // program.
  for (QAction* action : menu->actions())
    if (action->objectName() == QLatin1String("select-all")) action->setText(action->text().section('\t', 0, 0));
  menu->exec(event->globalPos());
}
