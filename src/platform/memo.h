#pragma once
// A read-only memo: Qt's plain text edit with a vertical scroll bar only,
// long lines wrapped at the width of the view, left out of the Tab order.
// The user can select and copy its text, drag it out, and reach it through
// the accessibility interface, but not change it.
#include <QObject>
#include <QPlainTextEdit>
#include <QStringList>

// One view of a memo's text, in the memo's place. A child of the memo's
// parent: a screen reader names it by the label or group box of the memo.
class TMemoView : public QPlainTextEdit {
public:
  TMemoView(QWidget* parent, const QRect& place);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

// The memo shows one view at a time: its own, which SetLines fills, or one
// made by NewView. A text shown again keeps a view of its own because a plain
// text edit given another document lays out all of its lines anew, in time
// that grows with their number.
class TMemo : public QObject {
public:
  TMemo(QWidget* parent, int left, int top, int width, int height);

  // Replaces the lines of the memo's own view as a whole and shows it; back
  // to the top, nothing selected.
  void SetLines(const QStringList& lines);
  // The lines shown. An empty memo and one holding a single empty line look
  // the same, and both give no lines here.
  QStringList Lines() const;

  // A view of `text` (lines joined by "\n") for ShowView, hidden until then;
  // deleted with the memo, or by the caller while another view is shown.
  // Its lines are laid out only when they come into view.
  TMemoView* NewView(const QString& text);
  // Shows `view` instead of the view shown, from the top with nothing
  // selected (also when it is shown already); the keyboard focus goes with
  // it. A view shown again keeps its laid-out lines.
  void ShowView(TMemoView* view);
  // The view shown.
  TMemoView* View() const { return shown_; }

private:
  TMemoView* own_;
  TMemoView* shown_;
};
