// complete-refs' command line: hidden, for the bash completion.
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"

Subcommand AddCompleteCommand(CLI::App& app) {
  struct Arguments {
    std::string kind;
    std::string project;
  };
  auto a = std::make_shared<Arguments>();
  // An empty description and the group "" keep complete-refs out of the help. KIND is any text
  // here; RunComplete is what rejects a kind other than pages or flags.
  CLI::App* complete = app.add_subcommand(CompleteCommand, "")->group("");
  complete->add_option("KIND", a->kind)->required();
  complete->add_option("PROJECT", a->project)->required();
  return {complete, [a] { return RunComplete(a->kind, a->project); }};
}
