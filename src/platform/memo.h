#pragma once
// A read-only memo: Qt's plain text edit with a vertical scroll bar only,
// long lines wrapped at the width of the view, left out of the Tab order.
// The user can select and copy its text, drag it out, and reach it through
// the accessibility interface, but not change it.
#include <QPlainTextEdit>
#include <QStringList>

class QTextDocument;

class TMemo : public QPlainTextEdit {
public:
  TMemo(QWidget* parent, int left, int top, int width, int height);

  // Replaces the lines as a whole with a document of the memo's own; back to
  // the top, nothing selected.
  void SetLines(const QStringList& lines);
  // The lines shown. An empty memo and one holding a single empty line look
  // the same, and both give no lines here.
  QStringList Lines() const;

  // A document of `text` (lines joined by "\n") for ShowDocument, owned by
  // `owner`. Its lines are laid out only when they come into view.
  QTextDocument* NewDocument(const QString& text, QObject* owner) const;
  // Shows a document made by NewDocument instead of the memo's own, from the
  // top with nothing selected; showing it again keeps its laid-out lines.
  // The document must outlive its showing: show another (or SetLines)
  // before it goes.
  void ShowDocument(QTextDocument* document);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  QTextDocument* own_;
};
