// Test entry for the window tests: one Qt application for the process, the
// program's resources, and scripted boxes and dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <optional>

#include "app/startup.h"
#include "gui_support.h"

#ifdef QMT_STATIC_QT
#include <QtPlugin>
Q_IMPORT_PLUGIN(QOffscreenIntegrationPlugin)
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A private runtime folder where the session has none (root, CI): Qt asks
  // for one and warns at every start without it. Children inherit it.
  std::optional<QTemporaryDir> runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.emplace().isValid())
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
  RegisterResources();
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  qmt_test::FailUnscriptedBoxesAndDialogs();
  return RUN_ALL_TESTS();
}
