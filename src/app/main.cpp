// qmtedit: the program's way in.
#include "app/startup.h"
#include "patcher/target_file.h"
#include "platform/application.h"

int main(int argc, char** argv) {
  if (!TakeClosedStandardDescriptors()) return 1;
  RegisterResources();
  TApplication app(argc, argv);
  return WinMain();
}
