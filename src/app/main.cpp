// qmtedit: the program's way in.
#include "app/startup.h"
#include "os/os.h"
#include "platform/application.h"
#ifdef _WIN32
#include "app/windows/arguments.h"
#endif

// Readies the standard streams (status 1 on failure), takes UTF-8 arguments on Windows, registers
// the icon before the application object is made, then runs WinMain.
int main(int argc, char** argv) {
  if (!os::SetUpStandardStreams()) return 1;
#ifdef _WIN32
  WindowsArguments arguments;
  argc = arguments.Count();
  argv = arguments.Vector();
#endif
  RegisterResources();
  TApplication app(argc, argv);
  return app::WinMain();
}
