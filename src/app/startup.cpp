/*
 * Starts the program through one shared sequence of steps: forms, title, caption and icon. WinMain
 * adds the message loop, while CreateApplicationForms only reports whether the steps threw.
 */
#include "app/startup.h"

#include "forms/main.h"
#include "forms/ver.h"
#include "platform/application.h"
#include "text/exceptions.h"

#include "app/mainicon.xpm"

const char* const ApplicationTitle = "トルメリア";

void RegisterResources() { TApplication::RegisterMainIcon(mainicon_xpm); }

static void StartUpSteps() {
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Application->SetTitle(QString::fromUtf8(ApplicationTitle));
  // The caption reads the title back, so SetTitle must come first.
  Form1->SetCaption(Application->Title());
  Form1->SetIcon(Application->Icon());
}

bool CreateApplicationForms() {
  try {
    StartUpSteps();
    return true;
  } catch (const Exception& e) {
    Application->ShowException(e);
    return false;
  }
}

int app::WinMain() {
  try {
    StartUpSteps();
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
