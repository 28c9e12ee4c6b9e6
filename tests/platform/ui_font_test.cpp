// The window font: the first Japanese UI family installed, or its metric
// twin, on every control of both windows at the control's own pixel size.
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenuBar>

#include "gui_support.h"

namespace qmt_test {
namespace {

class PlatformTest : public GuiTest {};

TEST_F(PlatformTest, WindowFontIsTheJapaneseUiFontOrItsMetricTwin) {
  Start();
  const QString family = QFontInfo(Form1->Edit2->font()).family();
  EXPECT_TRUE(family == "ＭＳ Ｐゴシック" || family == "MS PGothic" || family == "IPAPGothic") << family.toStdString();
}

// The family is the first of the names that the font database knows, and
// every control draws with it at its own pixel size.
TEST_F(PlatformTest, ControlsDrawWithTheFirstInstalledUiFamilyAtTheirPixelSize) {
  Start();
  QString expected;
  for (const char* name : {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPA Pゴシック"}) {
    if (QFontDatabase::hasFamily(QString::fromUtf8(name))) {
      expected = QString::fromUtf8(name);
      break;
    }
  }
  ASSERT_FALSE(expected.isEmpty()) << "no Japanese UI font installed";
  EXPECT_EQ(UiFontFamily(), expected);
  struct Case {
    QWidget* widget;
    int pixelSize;
  };
  const Case cases[] = {{Form1, 12},          {Form1->Label1, 16},   {Form1->Label2, 12}, {Form1->Label3, 12},
                        {Form1->GroupBox4, 12}, {Form1->Edit4, 12},  {Form1->Button6, 12}, {Form1->ComboBox1, 12},
                        {Form1->Memo1->View(), 12}, {Form1->Button5, 12},  {Form1->TabControl1->Bar(), 12},
                        {Form1->menuBar(), 12}, {Form2->Label1, 16}, {Form2->Label4, 12}, {Form2->Button1, 12}};
  for (const Case& c : cases) {
    const QFontInfo info(c.widget->font());
    EXPECT_EQ(info.family(), expected) << c.widget->metaObject()->className();
    EXPECT_EQ(info.pixelSize(), c.pixelSize) << c.widget->metaObject()->className();
  }
}

}  // namespace
}  // namespace qmt_test
