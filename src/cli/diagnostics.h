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

// Why `path` cannot be opened and read as a regular file, asked after an
// open failed: the system's reason ("No such file or directory", "Is a
// directory", "Permission denied"), or "not a regular file".
std::string FileProblem(const std::string& path);
// "cannot open 'PATH': REASON".
std::string CannotOpenMessage(const std::string& path, const std::string& reason);
