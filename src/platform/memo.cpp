#include "platform/memo.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

TMemo::TMemo(QWidget* parent, int left, int top, int width, int height)
    : QPlainTextEdit(parent), own_(document()) {
  // Kept when another document is shown: the edit deletes a document of its
  // own that it lets go of.
  own_->setParent(this);
  setGeometry(left, top, width, height);
  setReadOnly(true);
  // Read-only text is selectable by mouse only, unless told otherwise.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setFocusPolicy(Qt::ClickFocus);
  setTabChangesFocus(true);
  own_->setUndoRedoEnabled(false);
}

void TMemo::SetLines(const QStringList& lines) {
  if (document() != own_) ShowDocument(own_);
  setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TMemo::Lines() const {
  QStringList lines;
  const QTextDocument* doc = document();
  if (doc->isEmpty()) return lines;
  lines.reserve(doc->blockCount());
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

QTextDocument* TMemo::NewDocument(const QString& text, QObject* owner) const {
  auto* doc = new QTextDocument(owner);
  doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
  doc->setUndoRedoEnabled(false);
  doc->setDefaultFont(font());
  doc->setPlainText(text);
  return doc;
}

void TMemo::ShowDocument(QTextDocument* doc) {
  if (doc->defaultFont() != font()) doc->setDefaultFont(font());
  if (doc != document()) setDocument(doc);
  // From the top with nothing selected, also when it is shown already
  // (setDocument does this for another document).
  setTextCursor(QTextCursor(doc));
  verticalScrollBar()->setValue(0);
}

// The Menu key and Shift+F10 open the context menu at the caret. Where the
// window system turns the Menu key into a context menu event of its own
// (X11), the menu is open by the time the key arrives, and the key goes to it.
void TMemo::keyPressEvent(QKeyEvent* event) {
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

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  // "Select All" without Ctrl+A beside it: in this window that key ends the
  // program.
  for (QAction* action : menu->actions())
    if (action->objectName() == QLatin1String("select-all")) action->setText(action->text().section('\t', 0, 0));
  menu->exec(event->globalPos());
}
