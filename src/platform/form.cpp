/*
 * Builds form menu bars and runs forms as windows. Each TMenuItem gets a QAction whose trigger
 * dispatches its OnClick. An item with a shortcut is also added to the form's own actions, which
 * is the list the application-wide filter checks so that those keys beat the focused control.
 * ShowModal runs a local event loop that SetModalResult or closeEvent quits, then hides the form
 * and returns the result.
 */
#include "platform/form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "platform/application.h"

namespace {
// Lets the form's menu shortcuts win over the focused control: a control
// (an edit field claims Ctrl+A, for one) may not override them.
class MenuShortcutFilter : public QObject {
public:
  using QObject::QObject;
  // ShortcutOverride reaches the focused widget before any shortcut; ignoring it and returning
  // true keeps that widget from claiming the key, so the form's window shortcut fires instead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* form = widget ? dynamic_cast<TForm*>(widget->window()) : nullptr;
    if (!form) return false;
    // The form's own actions are the menu items that have a shortcut.
    const QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : form->actions()) {
      if (action->shortcut() != key) continue;
      event->ignore();
      return true;
    }
    return false;
  }
};

void InstallMenuShortcutFilter() {
  static MenuShortcutFilter* filter = nullptr;
  // Every form's constructor calls this; the filter is installed once per application object.
  if (filter && filter->parent() == QCoreApplication::instance()) return;
  filter = new MenuShortcutFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}
}  // namespace

// --- TMainMenu -------------------------------------------------------------

TMainMenu::TMainMenu(TForm* form) : form_(form), bar_(new QMenuBar(form)) {}

void TMainMenu::AddMenu(TMenuItem* menu) {
  // The drop-down's menuAction is what stands for it in the bar.
  menu->menu_ = bar_->addMenu(menu->Caption);
  menu->action_ = menu->menu_->menuAction();
}

void TMainMenu::AddItem(TMenuItem* menu, TMenuItem* item) {
  // A caption of exactly "-" becomes a separator, with no shortcut and no handler.
  if (item->Caption == QLatin1String("-")) {
    item->action_ = menu->menu_->addSeparator();
  } else {
    item->action_ = menu->menu_->addAction(item->Caption);
    if (!item->ShortCut.isEmpty()) {
      item->action_->setShortcut(item->ShortCut);
      item->action_->setShortcutContext(Qt::WindowShortcut);
      item->action_->setShortcutVisibleInContextMenu(true);
      // Only items with a shortcut join the form's actions, and that list is what the filter
      // compares keys against.
      form_->addAction(item->action_);
    }
    // The item is captured by pointer, so it has to outlive its action.
    QObject::connect(item->action_, &QAction::triggered, form_, [item] { Dispatch(item->OnClick); });
  }
}

// --- TForm -----------------------------------------------------------------

TForm::TForm() : client_(new QWidget(this)) {
  setCentralWidget(client_);
  setFont(UiFont(12));
  setAttribute(Qt::WA_DeleteOnClose, false);
  InstallMenuShortcutFilter();
}

TForm::~TForm() = default;

void TForm::SetClientSize(int width, int height) {
  client_->setFixedSize(width, height);
  // With SetFixedSize the window takes its layout's size hint (client plus menu bar) and cannot be
  // resized by the user.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
}

void TForm::SetMinimizeOnlyBorder() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_.reset(menu);
  setMenuBar(menu->Bar());
  adjustSize();
}

static void StackGraphicChildren(QWidget* parent) {
  std::vector<QWidget*> graphic;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Children that are not labels, bevels or images are searched in turn, so nested group boxes
    // get their graphic children stacked too.
    if (!w) continue;
    if (dynamic_cast<TLabel*>(w) || dynamic_cast<TBevel*>(w) || dynamic_cast<TImage*>(w))
      graphic.push_back(w);
    else
      StackGraphicChildren(w);
  }
  // Each lower() puts its widget at the bottom, so lowering in reverse leaves the first created
  // lowest: for labels A then B, B is lowered first, then A goes beneath it.
  for (auto it = graphic.rbegin(); it != graphic.rend(); ++it) (*it)->lower();
}

void TForm::StackGraphicControls() { StackGraphicChildren(client_); }

void TForm::DoCreate() { Dispatch(OnCreate); }

int TForm::ShowModal() {
  // Cleared so that a result left from the last showing cannot end this one at once.
  modalResult_ = mrNone;
  setWindowModality(Qt::ApplicationModal);
  // A dialog box of the window it belongs to: the window manager places it
  // over that window, keeps it above, and minimizes and restores the two
  // together.
  QWidget* owner = ModalOwner();
  if (owner && owner != this) {
    if (windowType() != Qt::Dialog) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // Forces the native window into being, so that windowHandle() is not null here.
    winId();
    windowHandle()->setTransientParent(owner->windowHandle());
  }
  show();
  activateWindow();
  raise();
  QEventLoop loop;
  modalLoop_ = &loop;
  // If the result was set or the form was hidden before the loop exists, the loop is never
  // entered.
  if (modalResult_ == mrNone && isVisible()) loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
  hide();
  setWindowModality(Qt::NonModal);
  return modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (result != mrNone && modalLoop_) modalLoop_->quit();
}

void TForm::closeEvent(QCloseEvent* event) {
  if (modalLoop_) {
    // A result already set is kept, and OnClose does not run while a modal loop is open.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    event->accept();
    modalLoop_->quit();
    return;
  }
  Dispatch(OnClose);
  event->accept();
  // Closing the main form outside a modal loop ends the application.
  if (Application && Application->MainForm() == this) QCoreApplication::quit();
}

void TForm::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && DefaultButton &&
      DefaultButton->isVisible() && DefaultButton->isEnabled()) {
    DefaultButton->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}
