// qmtedit: the program's way in.
#include "app/startup.h"
#include "os/os.h"
#include "platform/application.h"

int main(int argc, char** argv) {
  if (!os::SetUpStandardStreams()) return 1;
  RegisterResources();
  TApplication app(argc, argv);
  return WinMain();
}
