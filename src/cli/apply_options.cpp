// apply's command line and its backup rules.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/shown_text.h"

namespace {

// The backup control of --backup[=CONTROL], -b and --suffix, and the suffix.
// False with a usage error's message.
bool ReadBackupOptions(const CLI::Option& backup, bool b, const CLI::Option& suffixOption,
                       ApplyOptions& ao, std::string& error) {
  // The suffix is settled before deciding whether any backup is wanted, so a bad --suffix is
  // refused, and the default suffix is read from the environment whenever --suffix is absent.
  if (suffixOption.count() > 0) {
    if (!CheckBackupSuffix(ao.suffix, error)) return false;
  } else {
    ao.suffix = DefaultBackupSuffix();
  }
  // Any of --backup, -b or --suffix turns backups on; only when all three are absent is the
  // control None.
  if (backup.count() == 0 && !b && suffixOption.count() == 0) {
    ao.backup = BackupControl::None;
    return true;
  }
  // Words given with --backup=CONTROL must agree; without one, the default.
  std::optional<BackupControl> chosen;
  // Kept so that a conflict message can quote the earlier word as it was typed, e.g. "t" rather
  // than "numbered".
  std::string chosenWord;
  for (const std::string& word : backup.results()) {
    // A bare --backup yields an empty word: it asks for a backup but names no control, so it is
    // skipped here.
    if (word.empty()) continue;
    BackupControl control;
    if (!ParseBackupControl(word, control, error)) return false;
    // Words that differ but mean one control agree: --backup=t --backup=numbered gives Numbered,
    // while --backup=t --backup=simple is refused.
    if (chosen && *chosen != control) {
      error = "--backup=" + ShownArgument(chosenWord) + " and --backup=" + ShownArgument(word) +
              " ask for different backups";
      return false;
    }
    chosen = control;
    chosenWord = word;
  }
  if (chosen) {
    ao.backup = *chosen;
    return true;
  }
  // Reached when backups were asked for only by a bare --backup, -b or --suffix: VERSION_CONTROL
  // decides, else existing.
  return DefaultBackupControl(ao.backup, error);
}

}  // namespace

Subcommand AddApplyCommand(CLI::App& app) {
  struct Arguments {
    ApplyOptions options;
    std::string page;
    std::vector<std::string> backupWords;
    bool b = false;
  };
  // The storage the options write into is held by a shared pointer that `run` captures, so it
  // outlives this function until the parsed values are read.
  auto a = std::make_shared<Arguments>();
  ApplyOptions& ao = a->options;
  CLI::App* apply = app.add_subcommand("apply", "Write flag values into the target file");
  apply->add_option("PROJECT", ao.project, "Project file")->required();
  apply->add_option("TARGET", ao.target, "Target file (must exist and be writable)")->required();
  apply->add_option("-s,--set", ao.sets,
                    "Value of one flag: REF=VALUE, REF being P:F (0-based numbers) or PAGE/FLAG "
                    "(names), VALUE 0 to 255, or hexadecimal after 0x or $")
      ->type_name("REF=VALUE")
      ->allow_extra_args(false);
  // The option pointers are kept so that `run` can ask how often each was given, since their
  // stored values alone cannot tell that.
  const CLI::Option* valuesOption =
      apply->add_option("--values", ao.valuesFile,
                        "Take REF=VALUE lines from FILE (- for standard input), each as one --set")
          ->type_name("FILE");
  const CLI::Option* pageOption =
      apply->add_option("-p,--page", a->page,
                        "Write every flag of this page (number, name, or @N for the number N only); a "
                        "flag given no value is written as 0; to keep what the target holds, start "
                        "from what 'qmt read PROJECT TARGET --values' prints, given with --values")
          ->type_name("PAGE");
  apply->add_flag("-a,--all", ao.all,
                 "Write every flag of every page; a flag given no value is written as 0 (see "
                 "--page)");
  apply->add_flag("-n,--dry-run", ao.dryRun, "Print each write as \"offset old -> new\"; change nothing");
  const CLI::Option* backupOption =
      apply->add_flag("--backup{}", a->backupWords,
                      "Back the target up first, as CONTROL says (none or off, numbered or t, existing or "
                      "nil, simple or never; default VERSION_CONTROL, else existing); write nothing if "
                      "that fails")
          ->option_text("[=CONTROL]");
  apply->add_flag("-b", a->b, "Like --backup without CONTROL");
  const CLI::Option* suffixOption =
      apply->add_option("-S,--suffix", ao.suffix,
                        "Suffix of simple backups (default SIMPLE_BACKUP_SUFFIX, else .bak); implies --backup")
          ->type_name("SUFFIX");
  apply->add_flag("--grow", ao.grow, "Allow offsets at or beyond the end of the target");
  apply->add_flag("-v,--verbose", ao.verbose, "Print each write as \"offset -> new\" once it is done");
  const auto run = [a, valuesOption, pageOption, backupOption, suffixOption] {
    ApplyOptions& o = a->options;
    // Only a given --page fills the optional, so even an empty PAGE counts as given.
    if (pageOption->count() > 0) o.page = a->page;
    o.withValues = valuesOption->count() > 0;
    // This check comes before the backup options are read, so it is the error shown when both
    // problems occur.
    if (o.page && o.all) return UsageError("--page and --all cannot be given together");
    std::string error;
    // RunApply runs only after the backup control and suffix are settled in `o`.
    return ReadBackupOptions(*backupOption, a->b, *suffixOption, o, error) ? RunApply(o) : UsageError(error);
  };
  return {apply, run};
}
