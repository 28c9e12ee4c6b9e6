// qmt: the command-line companion of qmtedit. Checks, shows and reads
// project files, applies flag values to target files with the same loader
// and the same byte writing as the window, and compares two saves. Each
// subcommand declares its own options (*_options.cpp); this builds the
// program from them.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/diagnostics.h"
#include "cli/help_format.h"
#include "cli/shown_text.h"
#include "os/os.h"
#include "qmt_version.h"

namespace {

const std::string Version = std::string("qmt ") + ProgramVersion;

// Writes the text of --help or --version; false when it could not be
// written.
bool WriteOut(const std::string& text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  PrintError(WriteErrorMessage(errno));
  return false;
}

// CLI11's message of a word it could not take, with every long argument
// in it (a whole word, or the value after "--option=") cut as every
// message cuts one: a word of 100 KB used to give an error line of 100 KB.
std::string CutArguments(std::string message, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
    for (const std::string_view part : {word, equals == std::string_view::npos ? "" : word.substr(equals + 1)}) {
      if (part.size() <= ShownNameBytes) continue;
      const std::string shown = ShownArgument(part);
      for (size_t at = 0; (at = message.find(part, at)) != std::string::npos; at += shown.size()) {
        message.replace(at, part.size(), shown);
      }
    }
  }
  return message;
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
  // Set before the subcommands are added, which take it over.
  app.allow_windows_style_options(false);

  std::vector<Subcommand> commands = {AddCheckCommand(app), AddShowCommand(app), AddReadCommand(app),
                                      AddApplyCommand(app), AddDiffCommand(app),
                                      AddRecoverCommand(app)};
  // The footer of the top level's help; CLI11 gives it to the subcommands
  // added after it too.
  app.footer("Run 'qmt SUBCOMMAND --help' for the options of each subcommand.");
  commands.push_back(AddCompleteCommand(app));

  // The top level takes no values, so the first word that is no option names
  // the subcommand; CLI11 alone would only say that one is required.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.starts_with("-")) continue;
    if (std::none_of(commands.begin(), commands.end(), [&](const Subcommand& c) { return c.app->check_name(word); })) {
      return UsageError("unknown subcommand \"" + ShownArgument(word) + "\": expected check, show, read, apply, diff or recover");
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
    return UsageError(ShownPath(CutArguments(e.what(), argc, argv)));
  }

  const Subcommand& command = *std::find_if(commands.begin(), commands.end(),
                                            [](const Subcommand& c) { return c.app->parsed(); });
  int status = ExitOk;
  try {
    status = command.run();
  } catch (const std::exception& e) {
    PrintError("qmt: " + ShownPath(e.what()));
    status = command.failure;
  }
  errno = 0;  // the reason, if any, is the flush's own
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintError(WriteErrorMessage(errno));
    status = command.failure;
  }
  return status;
}
