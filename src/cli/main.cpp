// qmt: the command-line companion of qmtedit. Checks, shows and reads
// project files, applies flag values to target files with the same loader
// and the same byte writing as the window, and compares two saves.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "cli/shown_text.h"
#include "cli/values.h"
#include "os/os.h"
#include "qmt_version.h"

namespace {

const std::string Version = std::string("qmt ") + ProgramVersion;
constexpr const char* Subcommands[] = {"check", "show", "read", "apply", "diff", CompleteCommand};

// Help without CLI11's notes (types, REQUIRED, Excludes) in the description
// column: an option shows its value's name and nothing else, and each
// description is wrapped to fit 80 columns.
class HelpFormatter : public CLI::Formatter {
public:
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(opt, positional);
    if (const size_t braces = name.find("{}"); braces != std::string::npos) name.erase(braces, 2);
    return name;
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    // --backup[=CONTROL]: an optional value stands right after the name.
    if (!opt->get_option_text().empty()) return opt->get_option_text();
    if (opt->get_type_size() != 0 && !opt->get_positional()) return " " + opt->get_type_name();
    return "";
  }
  std::string make_option_desc(const CLI::Option* opt) const override {
    // The description starts at column column_width_ + 2.
    const size_t width = 79 - get_column_width() - 2;
    std::string out;
    size_t lineStart = 0;
    std::string_view words = opt->get_description();
    while (!words.empty()) {
      const size_t space = words.find(' ');
      const std::string_view word = words.substr(0, space);
      if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
        out += '\n';
        lineStart = out.size();
      } else if (out.size() > lineStart) {
        out += ' ';
      }
      out += word;
      words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    }
    return out;
  }
};

// The backup control of --backup[=CONTROL], -b and --suffix, and the suffix.
// False with a usage error's message.
bool ReadBackupOptions(const CLI::Option& backup, bool b, const CLI::Option& suffixOption,
                       ApplyOptions& ao, std::string& error) {
  if (suffixOption.count() > 0) {
    if (!CheckBackupSuffix(ao.suffix, error)) return false;
  } else {
    ao.suffix = DefaultBackupSuffix();
  }
  if (backup.count() == 0 && !b && suffixOption.count() == 0) {
    ao.backup = BackupControl::None;
    return true;
  }
  // Words given with --backup=CONTROL must agree; without one, the default.
  std::optional<BackupControl> chosen;
  std::string chosenWord;
  for (const std::string& word : backup.results()) {
    if (word.empty()) continue;
    BackupControl control;
    if (!ParseBackupControl(word, control, error)) return false;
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
  return DefaultBackupControl(ao.backup, error);
}

// Writes the text of --help or --version; false when it could not be
// written.
bool WriteOut(const std::string& text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  PrintError(WriteErrorMessage(errno));
  return false;
}

// A byte value option of diff; false with a usage error's message.
bool ReadByteOption(const CLI::Option& option, const std::string& text, std::optional<int>& value,
                    std::string& error) {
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

int main(int argc, char** argv) {
  if (!os::SetUpStandardStreams()) return ExitFileError;
  CLI::App app{"Check, show and read qmtedit project files, apply their flags to a save file, and compare\n"
               "two saves."};
  app.name("qmt");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", Version, "Print the version and exit");
  app.require_subcommand(1);
  // Options begin with '-' everywhere: on Windows CLI11 would also take a
  // word beginning with '/' for one, a path such as /saves/a.sav included.
  app.allow_windows_style_options(false);

  CheckOptions co;
  CLI::App* check = app.add_subcommand("check", "Load each project file and report errors and warnings");
  check->add_option("PROJECT", co.projects, "Project files")->required();
  check->add_flag("--strict", co.strict, "Fail (status 1) on warnings too");
  check->add_flag("-q,--quiet", co.quiet, "Print errors only");
  check->add_flag("--json", co.json, "Print one JSON object");

  std::string showProject;
  bool showJson = false;
  CLI::App* show = app.add_subcommand("show", "Print the title, credit, pages, flags and documents");
  show->add_option("PROJECT", showProject, "Project file")->required();
  show->add_flag("--json", showJson, "Print one JSON object");

  ReadOptions ro;
  CLI::App* read = app.add_subcommand("read", "Print the byte the target holds at every flag");
  read->add_option("PROJECT", ro.project, "Project file")->required();
  read->add_option("TARGET", ro.target, "Target file (only read)")->required();
  read->add_flag("--json", ro.json, "Print one JSON object");
  read->add_flag("--values", ro.values, "Print P:F=VALUE for each flag inside the target, for apply --values");

  ApplyOptions ao;
  std::string applyPage;
  CLI::App* apply = app.add_subcommand("apply", "Write flag values into the target file");
  apply->add_option("PROJECT", ao.project, "Project file")->required();
  apply->add_option("TARGET", ao.target, "Target file (must exist and be writable)")->required();
  apply->add_option("-s,--set", ao.sets,
                    "Value of one flag: REF=VALUE, REF being P:F (0-based numbers) or PAGE/FLAG "
                    "(names), VALUE 0 to 255, or hexadecimal after 0x or $")
      ->type_name("REF=VALUE")
      ->allow_extra_args(false);
  CLI::Option* valuesOption =
      apply->add_option("--values", ao.valuesFile,
                        "Take REF=VALUE lines from FILE (- for standard input), each as one --set")
          ->type_name("FILE");
  CLI::Option* pageOption =
      apply->add_option("-p,--page", applyPage,
                        "Write every flag of this page (number, name, or @N for the number N only)")
          ->type_name("PAGE");
  apply->add_flag("-a,--all", ao.all, "Write every flag of every page");
  apply->add_flag("-n,--dry-run", ao.dryRun, "Print each write as \"offset old -> new\"; change nothing");
  std::vector<std::string> backupWords;
  CLI::Option* backupOption =
      apply->add_flag("--backup{}", backupWords,
                      "Back the target up first, as CONTROL says (none or off, numbered or t, existing or "
                      "nil, simple or never; default VERSION_CONTROL, else existing); write nothing if "
                      "that fails")
          ->option_text("[=CONTROL]");
  bool b = false;
  apply->add_flag("-b", b, "Like --backup without CONTROL");
  CLI::Option* suffixOption =
      apply->add_option("-S,--suffix", ao.suffix,
                        "Suffix of simple backups (default SIMPLE_BACKUP_SUFFIX, else .bak); implies --backup")
          ->type_name("SUFFIX");
  apply->add_flag("--grow", ao.grow, "Allow offsets at or beyond the end of the target");
  apply->add_flag("-v,--verbose", ao.verbose, "Print each write as \"offset -> new\" once it is done");

  DiffOptions dO;
  std::string oldText;
  std::string newText;
  CLI::App* diff = app.add_subcommand("diff", "List every offset where two files differ (status as cmp)");
  diff->add_option("OLD", dO.oldPath, "The file before")->required();
  diff->add_option("NEW", dO.newPath, "The file after")->required();
  CLI::Option* diffProject =
      diff->add_option("--project", dO.project, "Name the flags this project declares at each offset")
          ->type_name("PROJECT");
  CLI::Option* oldOption =
      diff->add_option("--old", oldText, "Only changes whose old byte is VALUE")->type_name("VALUE");
  CLI::Option* newOption =
      diff->add_option("--new", newText, "Only changes whose new byte is VALUE")->type_name("VALUE");
  diff->add_flag("--json", dO.json, "Print one JSON object");

  app.footer("Run 'qmt SUBCOMMAND --help' for the options of each subcommand.");

  // For the bash completion: the pages or flags a project offers.
  std::string completeKind;
  std::string completeProject;
  CLI::App* complete = app.add_subcommand(CompleteCommand, "")->group("");
  complete->add_option("KIND", completeKind)->required();
  complete->add_option("PROJECT", completeProject)->required();

  // The top level takes no values, so the first word that is no option names
  // the subcommand; CLI11 alone would only say that one is required.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.starts_with("-")) {
      continue;
    }
    if (std::find(std::begin(Subcommands), std::end(Subcommands), word) == std::end(Subcommands)) {
      return UsageError("unknown subcommand \"" + ShownArgument(word) + "\": expected check, show, read, apply or diff");
    }
    break;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return WriteOut(app.help()) ? ExitOk : ExitFileError;
  } catch (const CLI::CallForAllHelp&) {
    return WriteOut(app.help("", CLI::AppFormatMode::All)) ? ExitOk : ExitFileError;
  } catch (const CLI::CallForVersion&) {
    return WriteOut(std::string(Version) + "\n") ? ExitOk : ExitFileError;
  } catch (const CLI::ParseError& e) {
    return UsageError(ShownPath(e.what()));
  }

  int status = ExitOk;
  try {
    std::string error;
    if (check->parsed()) {
      status = RunCheck(co);
    } else if (show->parsed()) {
      status = RunShow(showProject, showJson);
    } else if (read->parsed()) {
      status = ro.json && ro.values ? UsageError("--json and --values cannot be given together") : RunRead(ro);
    } else if (diff->parsed()) {
      dO.withProject = diffProject->count() > 0;
      status = ReadByteOption(*oldOption, oldText, dO.oldValue, error) &&
                       ReadByteOption(*newOption, newText, dO.newValue, error)
                   ? RunDiff(dO)
                   : UsageError(error);
    } else if (complete->parsed()) {
      status = RunComplete(completeKind, completeProject);
    } else {
      if (pageOption->count() > 0) {
        ao.page = applyPage;
      }
      ao.withValues = valuesOption->count() > 0;
      if (ao.page && ao.all) {
        status = UsageError("--page and --all cannot be given together");
      } else {
        status = ReadBackupOptions(*backupOption, b, *suffixOption, ao, error) ? RunApply(ao) : UsageError(error);
      }
    }
  } catch (const std::exception& e) {
    PrintError("qmt: " + ShownPath(e.what()));
    status = diff->parsed() ? ExitDiffTrouble : ExitFileError;
  }
  errno = 0;  // the reason, if any, is the flush's own
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintError(WriteErrorMessage(errno));
    status = diff->parsed() ? ExitDiffTrouble : ExitFileError;
  }
  return status;
}
