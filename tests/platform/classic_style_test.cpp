// The classic style's icons: the menu bar's overflow button, whose icon the
// style makes late, and every other standard icon are the Windows style's.
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>
#include <memory>

#include "gui_support.h"

namespace qmt_test {
namespace {

class PlatformTest : public GuiTest {};

// The menu bar's overflow button gets its icon late; it must be the Windows
// style's own, pixel for pixel, at every size it is drawn at.
TEST_F(PlatformTest, MenuBarOverflowIconIsTheWindowsStyleIcon) {
  Start();
  std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
  ASSERT_TRUE(windows);
  const QIcon expected = windows->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  auto* overflow = Form1->menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
  ASSERT_NE(overflow, nullptr);
  const QIcon got = overflow->icon();
  EXPECT_FALSE(got.isNull());
  EXPECT_EQ(got.availableSizes(), expected.availableSizes());
  for (const int side : {12, 16, 24, 32}) {
    const QSize size(side, side);
    EXPECT_EQ(got.actualSize(size), expected.actualSize(size)) << side;
    EXPECT_EQ(got.pixmap(size).toImage(), expected.pixmap(size).toImage()) << side;
    EXPECT_EQ(got.pixmap(size, QIcon::Disabled).toImage(), expected.pixmap(size, QIcon::Disabled).toImage()) << side;
  }
  // Every other standard icon is asked of the Windows style directly.
  EXPECT_EQ(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32).toImage(),
            windows->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32).toImage());
}

}  // namespace
}  // namespace qmt_test
