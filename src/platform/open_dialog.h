#pragma once
// The open-file dialog, shown through its seam: the answer is the path
// confirmed (made absolute), or nothing for cancel.
#include <QString>
#include <optional>

#include "platform/seam.h"

enum TOpenOption : unsigned {
  ofHideReadOnly = 1u << 0,
  ofPathMustExist = 1u << 1,
  ofFileMustExist = 1u << 2,
};

class TOpenDialog {
public:
  // "Name|pattern|Name|pattern..." as the form resource gives it.
  QString Filter;
  // 1-based; the dialog sets it to the type chosen when a file is confirmed.
  int FilterIndex = 1;
  QString Title;
  // The name last confirmed, offered as the initial name of the next showing.
  QString FileName;
  unsigned Options = 0;

  // Shows the dialog modally; true when a file was confirmed, whose full
  // path is then FileName.
  bool Execute();
};

struct ShownOpenDialog {
  QString title;
  QString filter;
  int filterIndex = 0;
  QString fileName;  // the initial name offered
  unsigned options = 0;
};

extern Seam<ShownOpenDialog, std::optional<QString>> OpenDialogSeam;
