// Test entry for the window tests: one Qt application for the process, the
// program's resources, and scripted boxes and dialogs.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/startup.h"
#include "gui_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  RegisterResources();
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  qmt_test::FailUnscriptedBoxesAndDialogs();
  return RUN_ALL_TESTS();
}
