#pragma once
// The subcommands as the command line gives them: each adds itself, its
// options and their rules to qmt's CLI::App and hands back what runs it
// once the arguments are parsed.
#include <functional>

#include "cli/diagnostics.h"

namespace CLI {
class App;
}

struct Subcommand {
  CLI::App* app = nullptr;  // parsed() when it is the one given
  // Reads what the parse left and runs the subcommand; the exit status.
  std::function<int()> run;
  // The status when it fails past its own checks: an exception, or an
  // output that could not be written.
  int failure = ExitFileError;
};

Subcommand AddCheckCommand(CLI::App& app);
Subcommand AddShowCommand(CLI::App& app);
Subcommand AddReadCommand(CLI::App& app);
Subcommand AddApplyCommand(CLI::App& app);
Subcommand AddDiffCommand(CLI::App& app);
Subcommand AddRecoverCommand(CLI::App& app);
Subcommand AddCompleteCommand(CLI::App& app);
