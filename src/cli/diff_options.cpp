// diff's command line.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/values.h"

namespace {

// A byte value option; false with a usage error's message.
bool ReadByteOption(const CLI::Option& option, const std::string& text, std::optional<int>& value,
                    std::string& error) {
  // The check is on count(), not on the text: an option not given leaves `value` empty, so Listing
  // does not filter on that side. A given but empty value still reaches ParseByteValue.
  if (option.count() == 0) return true;
  int v = 0;
  if (!ParseByteValue(text, v)) {
    error = option.get_name() + ": " + BadByteValueMessage(text);
    return false;
  }
  value = v;
  return true;
}

}  // namespace

// Registers diff. --old and --new are kept as text and parsed only when run is called, so a bad
// byte value is reported through UsageError with the --help hint.
Subcommand AddDiffCommand(CLI::App& app) {
  struct Arguments {
    DiffOptions options;
    std::string oldText;
    std::string newText;
  };
  auto a = std::make_shared<Arguments>();
  CLI::App* diff = app.add_subcommand("diff", "List every offset where two files differ (status as cmp)");
  diff->add_option("OLD", a->options.oldPath, "The file before")->required();
  diff->add_option("NEW", a->options.newPath, "The file after")->required();
  const CLI::Option* project =
      diff->add_option("--project", a->options.project, "Name the flags this project declares at each offset")
          ->type_name("PROJECT");
  const CLI::Option* oldOption =
      diff->add_option("--old", a->oldText, "Only changes whose old byte is VALUE")->type_name("VALUE");
  const CLI::Option* newOption =
      diff->add_option("--new", a->newText, "Only changes whose new byte is VALUE")->type_name("VALUE");
  diff->add_flag("--json", a->options.json, "Print one JSON object");
  const auto run = [a, project, oldOption, newOption] {
    DiffOptions& o = a->options;
    o.withProject = project->count() > 0;
    std::string error;
    // --old is parsed first; if it fails, its message stays in `error`, --new is not tried, and
    // RunDiff is never reached.
    return ReadByteOption(*oldOption, a->oldText, o.oldValue, error) &&
                   ReadByteOption(*newOption, a->newText, o.newValue, error)
               ? RunDiff(o)
               : UsageError(error);
  };
  // A failure past the run's own checks gives ExitDiffTrouble, cmp's trouble status, instead of
  // the default ExitFileError.
  return {diff, run, ExitDiffTrouble};
}
