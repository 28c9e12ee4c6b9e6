#pragma once
// Standard error and exit statuses of qmt.
#include <string>

enum ExitStatus {
  ExitOk = 0,
  ExitFileError = 1,  // a file could not be loaded, opened, read or written
  ExitUsage = 2,      // unknown option, bad value, unknown flag
};

// Writes one line to standard error; line feeds inside become blanks.
void PrintError(const std::string& line);
// "qmt: MESSAGE" and "Try 'qmt --help' for more information." on standard
// error; returns ExitUsage.
int UsageError(const std::string& message);

// "qmt: write error: REASON", or without the reason when `err` is 0: a write
// that failed earlier than the flush that found it left none, and then none
// is made up (as GNU's tools do).
std::string WriteErrorMessage(int err);

// "cannot open 'PATH': REASON".
std::string CannotOpenMessage(const std::string& path, const std::string& reason);
