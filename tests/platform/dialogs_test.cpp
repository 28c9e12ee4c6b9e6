// The real open dialog, message box and about box as a user meets them:
// what the file types list, whom the boxes belong to, and the toolkit's own
// texts in the system's language. And their seams: a box or dialog that a
// test did not script fails it at once instead of waiting for a user.
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "gui_support.h"

namespace qmt_test {
namespace {

class DialogsTest : public GuiTest {};
class PlatformTest : public GuiTest {};

// The names the dialog lists in the folder it shows, sorted.
QStringList Listed(QFileDialog* d) {
  auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  if (!list) return names;
  for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
    names << list->model()->index(row, 0, list->rootIndex()).data().toString();
  names.sort(Qt::CaseInsensitive);
  return names;
}

// Clicks a name in the dialog's list of files.
void ClickListed(QFileDialog* d, const QString& name) {
  auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
    if (index.data().toString() != name) continue;
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
    return;
  }
  ADD_FAILURE() << name.toStdString() << " is not listed";
}

QPushButton* DialogButton(QWidget* d, QDialogButtonBox::StandardButton which) {
  auto* box = d->findChild<QDialogButtonBox*>();
  return box ? box->button(which) : nullptr;
}

// The file types show their names exactly as the filter gives them, and
// "*.*" lists every file, names without a dot among them, as it does on the
// platform the filter was written for.
TEST_F(DialogsTest, FileTypesShowTheirNamesAndStarDotStarListsEveryFile) {
  for (const char* name : {"SAVEDATA", "SAVE01", "slot.sav", "p.qmt", "Q.QMT"}) dir.Write(name, "x");
  const QString folder = QString::fromStdString(dir.Path());
  Start();
  RealBoxesAndDialogs real;
  // A file chosen there before: the dialog opens in its folder.
  OpenDialogSeam.QueueAnswer(folder + "/slot.sav");
  Click(Form1->Button6);
  const QStringList everyFile{"p.qmt", "Q.QMT", "SAVE01", "SAVEDATA", "slot.sav"};
  const QStringList expected[] = {{"p.qmt", "Q.QMT"}, everyFile, everyFile};
  QStringList typeNames;
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(QDir::toNativeSeparators(d->directory().absolutePath()), folder);
    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i) typeNames << types->itemText(i);
    EXPECT_EQ(types->currentIndex(), 1) << "the save-data type is chosen";
    // Each type as the user chooses it, by the keyboard from the first; the
    // folder's listing comes in from a thread of the dialog's own.
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Home);
    for (int i = 0; i < types->count() && i < 3; ++i) {
      if (i > 0) QTest::keyClick(types, Qt::Key_Down);
      EXPECT_EQ(types->currentIndex(), i);
      (void)QTest::qWaitFor([&] { return Listed(d) == expected[i]; });
      EXPECT_EQ(Listed(d), expected[i]) << "type " << i;
    }
    ClickListed(d, QStringLiteral("SAVEDATA"));
    Click(DialogButton(d, QDialogButtonBox::Open));
  });
  Click(Form1->Button6);
  EXPECT_EQ(typeNames, (QStringList{"ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙ(*.QMT)", "ｾｰﾌﾞﾃﾞｰﾀﾌｧｲﾙ(*.*)", "全ﾌｧｲﾙ(*.*)"}));
  // In the system's own form (C:\...\SAVEDATA on Windows).
  EXPECT_EQ(Form1->Edit4->Text(), folder + QDir::separator() + "SAVEDATA");
  EXPECT_EQ(Form1->OpenDialog1->FilterIndex, 3) << "the type last chosen is remembered";
}

// Each modal box is a dialog of the main window: the window manager keeps it
// over the main window, and minimizes and restores the two together.
TEST_F(DialogsTest, BoxesAndDialogsBelongToTheMainWindow) {
  Start();
  RealBoxesAndDialogs real;
  int seen = 0;
  WhenModalShown([&](QWidget* w) {
    ++seen;
    EXPECT_EQ(w, Form2);
    EXPECT_EQ(w->windowHandle()->transientParent(), Form1->windowHandle());
    EXPECT_EQ(w->windowType(), Qt::Dialog);
    // Its own title bar buttons, and the position the system picks.
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << "the program places it nowhere itself";
    Click(Form2->Button1);
  });
  Form1->KA1->Action()->trigger();

  WhenShown<QMessageBox>([&](QMessageBox* box) {
    ++seen;
    EXPECT_EQ(box->windowHandle()->transientParent(), Form1->windowHandle());
    EXPECT_EQ(box->text(), "ﾀｰｹﾞｯﾄﾌｧｲﾙが開けませんでした。");
    Click(box->button(QMessageBox::Ok));
  });
  Click(Form1->Button3);  // no target path

  WhenShown<QFileDialog>([&](QFileDialog* d) {
    ++seen;
    EXPECT_EQ(d->windowHandle()->transientParent(), Form1->windowHandle());
    Click(DialogButton(d, QDialogButtonBox::Cancel));
  });
  Click(Form1->Button6);
  EXPECT_EQ(seen, 3);
}

// Qt's own texts follow the system's language; the program's stay as they
// are. Runs in a child process started with a Japanese locale.
TEST_F(DialogsTest, ToolkitTextsFollowTheSystemLanguage) {
  const ChildRun run = RunCaseInChild("DialogsTest.DISABLED_ToolkitTextsInJapanese",
                                      {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}, {"LANGUAGE", ""}});
  EXPECT_EQ(run.status, 0);
}

// The texts of the context menu that the right mouse button opens on `w`.
QStringList ContextMenuTexts(QWidget* w) {
  QStringList texts;
  bool shown = false;
  WhenPopupShown([&](QWidget* popup) {
    if (auto* menu = qobject_cast<QMenu*>(popup))
      for (QAction* a : menu->actions()) texts << a->text();
    shown = true;
    popup->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w, &event);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }));
  return texts;
}

bool HasEntryStartingWith(const QStringList& texts, const QString& start) {
  return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(start); });
}

TEST_F(DialogsTest, DISABLED_ToolkitTextsInJapanese) {
  Start();
  for (QWidget* w : {static_cast<QWidget*>(Form1->Edit4), Form1->Memo1->View()->viewport()}) {
    const QStringList texts = ContextMenuTexts(w);
    EXPECT_TRUE(HasEntryStartingWith(texts, QStringLiteral("コピー"))) << texts.join('|').toStdString();
  }

  RealBoxesAndDialogs real;
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    EXPECT_TRUE(DialogButton(d, QDialogButtonBox::Open)->text().startsWith(QStringLiteral("開く")));
    EXPECT_EQ(DialogButton(d, QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // The program's own texts stay.
    EXPECT_EQ(d->windowTitle(), "Open save-data file.");
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText(), "ｾｰﾌﾞﾃﾞｰﾀﾌｧｲﾙ(*.*)");
    Click(DialogButton(d, QDialogButtonBox::Cancel));
  });
  Click(Form1->Button6);
  const QList<QAction*> file = Form1->FileF1->Menu()->actions();
  EXPECT_EQ(file[0]->text(), "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙを開く(&O)");
  EXPECT_EQ(file[0]->shortcut().toString(QKeySequence::NativeText), "Ctrl+O");
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), "エラー");
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), "OK");
    Click(box->button(QMessageBox::Ok));
  });
  Click(Form1->Button3);
}

TEST_F(PlatformTest, UnscriptedBoxAndDialogFailAtOnceInsteadOfHanging) {
  Start();
  int boxes = 0, dialogs = 0;
  MessageBoxSeam.SetUnscripted([&](const ShownMessageBox&) { ++boxes; });
  OpenDialogSeam.SetUnscripted([&](const ShownOpenDialog&) { ++dialogs; });
  EXPECT_EQ(ShowMessageBox("t", "c", MB_OK), IDOK);
  EXPECT_FALSE(Form1->OpenDialog1->Execute());
  FailUnscriptedBoxesAndDialogs();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(dialogs, 1);
  TakeBoxes();
}

}  // namespace
}  // namespace qmt_test
