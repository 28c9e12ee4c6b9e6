#pragma once
// Standard error and exit statuses of qmt, and the messages about a file
// that name its line.
#include <string>

enum ExitStatus {
  ExitOk = 0,
  ExitFileError = 1,  // a file could not be loaded, opened, read or written
  ExitUsage = 2,      // unknown option, bad value, unknown flag
};

// An error or a warning about a file: a load error or a warning of a
// project file, or an error on a line of a values file.
struct Diagnostic {
  int line = 0;  // from 1; 0 for one about the file as a whole
  bool error = false;
  std::string code;
  std::string message;  // UTF-8, one line
};

// Writes one line to standard error; line feeds inside become blanks.
void PrintError(const std::string& line);
// Prints a diagnostic of the file `path` on standard error: "PATH:LINE:
// error: MESSAGE", "PATH:LINE: warning: MESSAGE [CODE]", "PATH: warning:
// MESSAGE [CODE]" without a line, or "qmt: MESSAGE" for a file that cannot
// be opened.
void PrintDiagnostic(const std::string& path, const Diagnostic& d);
// "qmt: MESSAGE" and "Try 'qmt --help' for more information." on standard
// error; returns ExitUsage.
int UsageError(const std::string& message);
// The same for a usage error on a line of the file `path`: the diagnostic
// ("PATH:LINE: error: MESSAGE") and the line that tells of --help.
int UsageError(const std::string& path, const Diagnostic& d);

// "qmt: write error: REASON", or without the reason when `err` is 0: a write
// that failed earlier than the flush that found it left none, and then none
// is made up (as GNU's tools do).
std::string WriteErrorMessage(int err);

// "cannot open 'PATH': REASON".
std::string CannotOpenMessage(const std::string& path, const std::string& reason);
