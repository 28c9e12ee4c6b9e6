// recover's command line.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"

Subcommand AddRecoverCommand(CLI::App& app) {
  // Shared so the options outlive this function: CLI11 fills them while parsing, and the returned
  // callback reads them when recover runs.
  auto o = std::make_shared<RecoverOptions>();
  CLI::App* recover =
      app.add_subcommand("recover", "Put back the old bytes of an apply that was cut off (killed, crashed, power cut)");
  recover->add_option("TARGET", o->target, "Target file of the apply")->required();
  recover->add_flag("-n,--dry-run", o->dryRun, "Print each byte it would put back as \"offset now -> old\"; change nothing");
  return {recover, [o] { return RunRecover(*o); }};
}
