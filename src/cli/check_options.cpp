// check's command line.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"

// Registers check and its options. The options live in a shared_ptr that the returned runner
// captures, so they outlive this call and still hold what CLI11 parsed when run is called.
Subcommand AddCheckCommand(CLI::App& app) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand("check", "Load each project file and report errors and warnings");
  check->add_option("PROJECT", o->projects, "Project files")->required();
  check->add_flag("--strict", o->strict, "Fail (status 1) on warnings too");
  check->add_flag("-q,--quiet", o->quiet, "Print errors only");
  check->add_flag("--json", o->json, "Print one JSON object");
  return {check, [o] { return RunCheck(*o); }};
}
