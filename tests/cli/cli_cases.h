#pragma once
// qmt run as a process, case by case: each case in a folder of its own with
// the files it is given, checked for its output, its status and the files
// it leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files.h"
#include "qmt_process.h"
#include "scratch_folder.h"

namespace qmt_cli_test {

using namespace qmt_test;

// The example project of the manual.
const std::string Example =
    "#title\nExample patch set\n#copy\nmade for the manual\n"
    "#tab\nItems\nPotion count\n256\nKey found\n$1A0\n"
    "#doc\nValues are raw bytes.\n\nKey found: 1 means found.\n#eodoc\n"
    "#tab\nStory\nChapter\n0x200\n#end\n";

// A project on an 8-byte target; page 1's second flag shares page 0's
// first offset. CR LF line ends.
const std::string Small =
    "#tab\r\nItems\r\nPotion\r\n2\r\nKey\r\n$5\r\n"
    "#tab\r\nStory\r\nChapter\r\n0x7\r\nSame as potion\r\n2\r\n#end\r\n";

const std::string Target = "ABCDEFGH";
const std::string TryHelp = "Try 'qmt --help' for more information.\n";

struct CliCase {
  std::string name{};
  std::vector<std::string> args{};
  Files files{};  // in the case's own folder, which is the working folder
  int status = 0;
  std::string out{};
  bool outIsPart = false;  // `out` need only appear within standard output
  std::string err{};
  bool errIsPart = false;  // `err` need only appear within standard error, one line
  // Files that must differ from what `files` gave them, or appear: their
  // bytes afterwards. Every other file must be left as it was, and no
  // other file may appear.
  Files after{};
  std::function<void(const std::filesystem::path&)> setup{};
  Files env{};  // set for qmt; VERSION_CONTROL and SIMPLE_BACKUP_SUFFIX are unset otherwise
  std::string input{};  // standard input
  // Why the case cannot hold for qmt.exe (a FIFO, /dev/full, a name that is
  // no UTF-8); empty where it holds on Windows as on Linux.
  std::string notOnWindows{};
};

inline void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// Regular files of the folder and their bytes.
Files Snapshot(const std::filesystem::path& dir);

// The reason of the cases that give names that are no UTF-8.
inline const std::string NotUtf8 = "names on Windows are Unicode: a byte that is no UTF-8 cannot be given";

// The cases' fixture: TEST_P(CliProcessTest, Runs) runs each case given to
// INSTANTIATE_TEST_SUITE_P.
class CliProcessTest : public testing::TestWithParam<CliCase> {
protected:
  qmt_test::ScratchFolder scratch_{"qmt-cli-test"};
  const std::filesystem::path dir_ = scratch_.Path();
};

// Cases of Windows' own (its path forms, NUL): run for qmt.exe only. In
// their texts %DIR% stands for the case's folder as Windows names it.
class CliWindowsTest : public CliProcessTest {};

// Runs one case in `dir`.
void RunCase(const CliCase& c, const std::filesystem::path& dir);

std::string CaseName(const testing::TestParamInfo<CliCase>& info);

}  // namespace qmt_cli_test
