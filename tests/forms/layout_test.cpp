// The main window as its form resource lays it out: the size of its client
// area and its border, each control's place, caption and font size, and the
// names a screen reader gives its fields (their labels and group boxes).
#include <QAccessible>
#include <QMenuBar>

#include "focus_targets.h"
#include "gui_support.h"

namespace qmt_test {
namespace {

class LayoutTest : public GuiTest {};

struct Geometry {
  const char* name;
  QRect rect;
};

// A control of the main window by name: the tab control itself, not its
// bar that takes the focus.
QWidget* Control(const std::string& name) {
  if (name == "TabControl1") return Form1->TabControl1;
  if (QWidget* w = FocusTarget(name)) return w;
  const std::pair<const char*, QWidget*> others[] = {
      {"Label1", Form1->Label1},       {"Bevel1", Form1->Bevel1},       {"GroupBox4", Form1->GroupBox4},
      {"GroupBox2", Form1->GroupBox2}, {"GroupBox1", Form1->GroupBox1}, {"GroupBox3", Form1->GroupBox3},
      {"Label2", Form1->Label2},       {"Label3", Form1->Label3},
  };
  for (const auto& [n, w] : others)
    if (name == n) return w;
  return nullptr;
}

TEST_F(LayoutTest, MainWindowLayoutAsTheFormResourceGivesIt) {
  Start();
  EXPECT_EQ(Form1->Client()->size(), QSize(312, 302));
  EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize()) << "not resizable";
  EXPECT_FALSE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(Form1->Client()->mapTo(Form1, QPoint(0, 0)).y(), Form1->MainMenu1->Bar()->height());

  const Geometry table[] = {
      {"Label1", {0, 5, 312, 16}},     {"Bevel1", {0, 0, 312, 5}},      {"TabControl1", {4, 64, 305, 213}},
      {"Button5", {232, 280, 73, 21}}, {"GroupBox4", {4, 24, 305, 37}}, {"Edit4", {4, 12, 253, 20}},
      {"Button6", {260, 12, 41, 21}},  {"GroupBox2", {8, 88, 153, 77}}, {"ComboBox1", {12, 20, 129, 20}},
      {"GroupBox1", {168, 88, 129, 77}}, {"Edit2", {44, 16, 73, 20}},   {"Edit3", {44, 44, 73, 20}},
      {"GroupBox3", {8, 168, 289, 73}}, {"Memo1", {4, 12, 281, 57}},    {"Button4", {176, 248, 121, 21}},
      {"Button3", {80, 136, 73, 21}},
  };
  for (const Geometry& g : table) EXPECT_EQ(Control(g.name)->geometry(), g.rect) << g.name;
  // Labels size themselves to their text from their left edge.
  EXPECT_EQ(Form1->Label2->pos(), QPoint(8, 20));
  EXPECT_EQ(Form1->Label3->pos(), QPoint(8, 48));

  EXPECT_EQ(Form1->GroupBox4->title(), "Targt Savedata File");
  EXPECT_EQ(Form1->GroupBox2->title(), "Target Flag");
  EXPECT_EQ(Form1->GroupBox1->title(), "Offset");
  EXPECT_EQ(Form1->GroupBox3->title(), "Document");
  EXPECT_EQ(Form1->Label2->Caption(), "１０進");
  EXPECT_EQ(Form1->Label3->Caption(), "１６進");
  EXPECT_EQ(Form1->Button3->text(), "ここだけ変更");
  EXPECT_EQ(Form1->Button4->text(), "このページだけ変更");
  EXPECT_EQ(Form1->Button5->text(), "全部変更");
  EXPECT_EQ(Form1->Button6->text(), "参照");
  EXPECT_EQ(Form1->Label1->font().pixelSize(), 16);
  EXPECT_EQ(Form1->Edit2->font().pixelSize(), 12);
  EXPECT_EQ(Form1->Memo1->View()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Form1->Memo1->View()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(Form1->ComboBox1->isEditable());
  EXPECT_EQ(Form1->ComboBox1->maxVisibleItems(), 8);
}

// Through Qt's own interface; e2e.screen_reader reads them over the
// accessibility bus, with the flag list's label.
TEST_F(LayoutTest, FieldsAreNamedByTheirLabelsOrGroupBoxes) {
  Start();
  const std::pair<QWidget*, QString> fields[] = {
      {Form1->Edit4, "Targt Savedata File"},
      {Form1->Edit2, "１０進"},
      {Form1->Edit3, "１６進"},
      {Form1->Memo1->View(), "Document"},
  };
  for (const auto& [field, name] : fields) {
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), name);
  }
}

}  // namespace
}  // namespace qmt_test
