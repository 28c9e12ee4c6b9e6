// The tab strip and the drop-down list, through the real widgets of the
// main window: change events raised by the user's choice only, tabs as wide
// as their captions, the page keys, and the flag list's long names.
#include <QAbstractItemView>
#include <QMenu>
#include <QScreen>

#include "gui_support.h"
#include "project/tables.h"

namespace qmt_test {
namespace {

class ControlsTest : public GuiTest {};
class PlatformTest : public GuiTest {};

TEST_F(PlatformTest, TabStripRaisesChangeOnlyOnUserChoice) {
  Start();
  int changes = 0;
  TTabControl* tabs = Form1->TabControl1;
  tabs->OnChange = [&] { ++changes; };
  tabs->SetTabs({"one", "two", "three"});
  EXPECT_EQ(tabs->TabIndex(), 0) << "the first tab put into an empty strip is selected";
  QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(2).center());
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(changes, 1);
  tabs->SetTabs({"a", "b"});  // replaced while tab 2 is selected
  EXPECT_EQ(tabs->TabIndex(), 0);
  tabs->SetTabs({});
  EXPECT_EQ(tabs->TabIndex(), -1);
  EXPECT_EQ(changes, 1);

  // Clicking gives the strip the focus; the arrow keys then choose.
  tabs->SetTabs({"one", "two", "three"});
  Form1->Edit4->setFocus();
  QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, Tabs()->tabRect(0).center());
  EXPECT_TRUE(Tabs()->hasFocus());
  EXPECT_EQ(changes, 1) << "clicking the selected tab chooses nothing new";
  Key(Tabs(), Qt::Key_Right);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 2);
}

TEST_F(PlatformTest, TabsAreAsWideAsTheirCaptions) {
  Start();
  Form1->TabControl1->SetTabs({"A", "A much longer caption"});
  const int narrow = Tabs()->tabRect(0).width();
  const int wide = Tabs()->tabRect(1).width();
  EXPECT_LT(narrow, 60);
  EXPECT_GT(wide, narrow + 60);
  EXPECT_LT(narrow + wide, 305) << "tabs not stretched across the strip";
}

// Page keys: Ctrl+Tab and Ctrl+Shift+Tab (as Tab with Shift, and as the
// Backtab key that X sends for it) while the tab strip has the focus.
TEST_F(ControlsTest, CtrlTabChoosesNextAndPreviousPageRoundTheEnds) {
  Start({dir.Write("p.qmt", "#tab\nA\nfa\n1\n#tab\nB\nfb\n2\nfb2\n3\n#tab\nC\nfc\n4\n#end\n")});
  int changes = 0;
  const TNotifyEvent original = Form1->TabControl1->OnChange;
  Form1->TabControl1->OnChange = [&] {
    ++changes;
    original();
  };
  ChooseTab(0);
  ASSERT_TRUE(Tabs()->hasFocus());
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int page;
  };
  const Step steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 1},
      {Qt::Key_Tab, Qt::ControlModifier, 2},
      {Qt::Key_Tab, Qt::ControlModifier, 0},  // round the end
      {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {Qt::Key_Backtab, Qt::ControlModifier, 0},
  };
  for (const Step& s : steps) {
    Key(Tabs(), s.key, s.mods);
    EXPECT_EQ(Form1->TabControl1->TabIndex(), s.page);
    EXPECT_TRUE(Tabs()->hasFocus());
  }
  EXPECT_EQ(changes, 6) << "each choice is the user's: TabControl1Change runs";
  // TabControl1Change showed the page: its flags, the first selected.
  Key(Tabs(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(FlagItems(), (QStringList{"fb", "fb2"}));
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);

  // Elsewhere the keys choose no page.
  Click(Form1->Edit2);
  Key(Form1->Edit2, Qt::Key_Tab, Qt::ControlModifier);
  Key(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Form1->TabControl1->TabIndex(), 1);
  EXPECT_EQ(changes, 7);
}

TEST_F(ControlsTest, PageKeysOnAStripWithOneTabOrNoneChooseNothing) {
  Start();
  int changes = 0;
  Form1->TabControl1->OnChange = [&] { ++changes; };
  Tabs()->setFocus();
  Key(Tabs(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Form1->TabControl1->TabIndex(), -1);
  Form1->TabControl1->SetTabs({"only"});
  Key(Tabs(), Qt::Key_Tab, Qt::ControlModifier);
  Key(Tabs(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Form1->TabControl1->TabIndex(), 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(PlatformTest, DropDownListRaisesChangeOnlyOnUserChoice) {
  Start();
  int changes = 0;
  TComboBox* combo = Form1->ComboBox1;
  combo->OnChange = [&] { ++changes; };
  combo->SetItems({"x", "y", "z"});
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetItems({});
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->ItemIndex(), -1) << "index 0 in an empty list selects nothing";
  EXPECT_EQ(changes, 0);

  combo->SetItems({"x", "y", "z"});
  combo->SetItemIndex(0);
  ChooseFlag(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  Key(combo, Qt::Key_Up);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 2);
}

// A text cut at its right end is the name's beginning and "…": finds the
// length of that beginning whose rendering `grab` gives `picture`, or -1.
int ShownBeginning(const QString& name, const QImage& picture, const std::function<QImage(const QString&)>& grab) {
  for (qsizetype n = 0; n < name.size(); ++n)
    if (grab(name.left(n) + QChar(0x2026)) == picture) return static_cast<int>(n);
  return -1;
}

QString LongFlagName(int i) { return QString::fromUtf8("ページ1の旗%1：とても長い旗の名前です").arg(i); }

// The flag list with sixteen long names that differ only near their start.
QStringList FillWithLongNames(TComboBox* combo) {
  QStringList names;
  for (int i = 0; i < 16; ++i) names << LongFlagName(i);
  combo->SetItems(names);
  return names;
}

// What the closed box shows of its chosen item: as ShownBeginning.
int BoxShownBeginning(TComboBox* combo) {
  const int item = combo->ItemIndex();
  const QString name = combo->itemText(item);
  const int n = ShownBeginning(name, combo->grab().toImage(), [&](const QString& text) {
    combo->setItemText(item, text);
    return combo->grab().toImage();
  });
  combo->setItemText(item, name);
  return n;
}

// An "&" in a page name is shown as it is, not taken for an access key: a
// page named "&File" does not take Alt+F from the menu "ﾌｧｲﾙ(&F)".
TEST_F(ControlsTest, AmpersandInAPageNameIsNoAccessKey) {
  Start({dir.Write("p.qmt", "#tab\nItems & Keys\nf\n1\n#tab\n&File\ng\n2\n#end\n")});
  ChooseTab(0);
  Key(Tabs(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(Form1->TabControl1->TabIndex(), 0);
  EXPECT_EQ(QApplication::activePopupWidget(), static_cast<QWidget*>(Form1->FileF1->Menu())) << "Alt+F opens the file menu";
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_EQ(TabTexts(), (QStringList{"Items & Keys", "&File"}));
}

TEST_F(ControlsTest, FlagListCutsLongNamesAtTheRightEndInTheBox) {
  Start();
  TComboBox* combo = Form1->ComboBox1;
  FillWithLongNames(combo);
  combo->SetItemIndex(3);
  EXPECT_GT(BoxShownBeginning(combo), 3) << "the closed box shows the name's beginning and then \"…\"";
  combo->SetItems({"short"});
  combo->SetItemIndex(0);
  EXPECT_EQ(BoxShownBeginning(combo), -1) << "a short name is shown whole";
}

TEST_F(ControlsTest, OpenFlagListIsAsWideAsItsNamesNeed) {
  Start();
  TComboBox* combo = Form1->ComboBox1;
  const QStringList names = FillWithLongNames(combo);
  combo->SetItemIndex(0);
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  const int widest = view->fontMetrics().horizontalAdvance(names[15]);
  EXPECT_GT(view->window()->width(), combo->width());
  for (int row : {0, 7}) {
    EXPECT_GE(view->visualRect(view->model()->index(row, 0)).width(), widest) << "row " << row << " shows it whole";
  }
  combo->hidePopup();

  // Short names: the list is as wide as the box.
  combo->SetItems({"a", "b"});
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  EXPECT_EQ(view->window()->width(), combo->width());
  combo->hidePopup();
}

TEST_F(ControlsTest, OpenFlagListCutsNamesWiderThanTheScreenAtTheRightEnd) {
  Start();
  TComboBox* combo = Form1->ComboBox1;
  const int screenWidth = combo->screen()->availableGeometry().width();
  QString huge;
  while (combo->fontMetrics().horizontalAdvance(huge) < 2 * screenWidth) huge += LongFlagName(huge.size());
  // Row 0 is the chosen one (drawn highlighted); rows 1 and 2 are drawn alike.
  combo->SetItems({"chosen", huge, "probe"});
  combo->SetItemIndex(0);
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  EXPECT_LE(view->window()->width(), screenWidth);
  const auto row = [&](int r) {
    return view->viewport()->grab(view->visualRect(view->model()->index(r, 0))).toImage();
  };
  const QImage shown = row(1);
  const int n = ShownBeginning(huge, shown, [&](const QString& text) {
    combo->setItemText(2, text);
    view->viewport()->repaint();
    return row(2);
  });
  EXPECT_GT(n, 20) << "the open list shows the name's beginning and then \"…\"";
  combo->hidePopup();
}

}  // namespace
}  // namespace qmt_test
