/*
 * Writes qmt's messages to standard error and builds the texts of open and write errors.
 * PrintDiagnostic formats a Diagnostic into one line and hands it to PrintError. Both UsageError
 * forms add the --help hint through TryHelp and return ExitUsage.
 */
#include "cli/diagnostics.h"

#include <cstdio>

#include "cli/shown_text.h"
#include "os/os.h"

void PrintError(const std::string& line) {
  std::string out = line;
  for (char& c : out) {
    // A carriage return or line feed inside becomes a blank, so each message stays on one line of
    // output.
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

void PrintDiagnostic(const std::string& path, const Diagnostic& d) {
  if (d.code == "cannot-open") {
    PrintError("qmt: " + d.message);
    return;
  }
  std::string line = ShownPath(path) + ":";
  if (d.line > 0) line += std::to_string(d.line) + ":";
  line += d.error ? " error: " : " warning: ";
  line += d.message;
  // Only warnings end with their code in brackets; an error shows its message alone.
  if (!d.error) line += " [" + d.code + "]";
  PrintError(line);
}

namespace {

int TryHelp() {
  PrintError("Try 'qmt --help' for more information.");
  return ExitUsage;
}

}  // namespace

int UsageError(const std::string& message) {
  PrintError("qmt: " + message);
  return TryHelp();
}

int UsageError(const std::string& path, const Diagnostic& d) {
  PrintDiagnostic(path, d);
  return TryHelp();
}

std::string CannotOpenMessage(const std::string& path, const std::string& reason) {
  return "cannot open " + QuotedPath(path) + ": " + reason;
}

std::string WriteErrorMessage(int err) {
  const int number = os::StreamError(err);
  return number != 0 ? "qmt: write error: " + os::ReasonFor(number) : std::string("qmt: write error");
}
