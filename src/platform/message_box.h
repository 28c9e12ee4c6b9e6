#pragma once
// Modal message boxes, through their seam: the answer is the button pressed.
#include <QString>

#include "platform/seam.h"

struct ShownMessageBox {
  QString text;
  QString caption;
  int flags = 0;  // MB_OK | MB_ICONERROR ...
};

extern Seam<ShownMessageBox, int> MessageBoxSeam;

// Shows the box (or takes the scripted answer) and returns the button.
int ShowMessageBox(const QString& text, const QString& caption, int flags);
