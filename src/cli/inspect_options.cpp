// The command lines of show and read.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"

Subcommand AddShowCommand(CLI::App& app) {
  // The options sit in a shared_ptr that the runner captures, so they outlive this call and hold
  // what CLI11 parsed when run is called.
  auto o = std::make_shared<ShowOptions>();
  CLI::App* show = app.add_subcommand("show", "Print the title, credit, pages, flags and documents");
  show->add_option("PROJECT", o->project, "Project file")->required();
  show->add_flag("--json", o->json, "Print one JSON object");
  return {show, [o] { return RunShow(*o); }};
}

// Registers read. The rule that --json and --values exclude each other is checked at run time
// through UsageError, so breaking it prints the --help hint and returns ExitUsage.
Subcommand AddReadCommand(CLI::App& app) {
  auto o = std::make_shared<ReadOptions>();
  CLI::App* read = app.add_subcommand("read", "Print the byte the target holds at every flag");
  read->add_option("PROJECT", o->project, "Project file")->required();
  read->add_option("TARGET", o->target, "Target file (only read)")->required();
  read->add_flag("--json", o->json, "Print one JSON object");
  read->add_flag("--values", o->values, "Print P:F=VALUE for each flag inside the target, for apply --values");
  return {read, [o] {
            return o->json && o->values ? UsageError("--json and --values cannot be given together") : RunRead(*o);
          }};
}
