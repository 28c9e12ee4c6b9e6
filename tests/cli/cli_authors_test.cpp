// qmt for project authors, through the real command: check's forms of
// output, diff of two saves, flag values carried from one save to another,
// short options, and --help and --version on an output that fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli_cases.h"

namespace {

using namespace qmt_cli_test;
using namespace std::string_literals;

const std::string Warned = "#tab\nP\nA\n1\nB\n1\n#end\n";  // B shares A's offset

// Two saves of 12 bytes differing at 1, 5 and 6; the second is 2 bytes
// longer.
const std::string SaveA = std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12);
// Traced against SaveA: offset 1 goes 1 -> 255, 5 goes 5 -> 1 and 6 goes 6 -> 0, and offsets 12
// and 13 exist only here, holding 0x10 = 16 and 0x11 = 17, so DiffText lists them as none -> 16
// and none -> 17. With the files swapped, as in DiffShorterNew, the same offsets read 16 -> none
// and 17 -> none, and --old 0x11 keeps only offset 13. DiffProject puts 0:0 and 1:1 at offset 1,
// 0:1 at 5 and 1:0 at $D = 13, so DiffWithProject names two flags after offset 1 and none after 6
// or 12.
const std::string SaveB = std::string("\x00\xff\x02\x03\x04\x01\x00\x07\x08\x09\x0a\x0b\x10\x11", 14);
// Flags at 1 (two of them), 5 and 13.
const std::string DiffProject = "#tab\nItems\nPotion\n1\nKey\n5\n#tab\nStory\nChapter\n$D\nAlso potion\n1\n#end\n";

// Each case runs through RunCase: an omitted status means 0, and a case without .after must leave
// every file as written. --old and --new keep a change only where that side's byte equals the
// value, and both together must match (DiffFilters keeps offset 5 alone). --new 200 matches
// nothing, and the diff then ends with status 0 and no output, as for identical or empty saves. In
// ApplyValuesFile the values file has CR LF ends, a comment, an empty line, a blank-only line and
// no final line end, and its values 0x61, 98 and 99 land at offsets 2, 5 and 7, giving "ABaDEbGc".
const CliCase Cases[] = {
    // --- check: every diagnostic on a line of its own, in GNU form
    {.name = "CheckWarningForm", .args = {"check", "w.qmt"}, .files = {{"w.qmt", Warned}},
     .err = "w.qmt:6: warning: flag 0:1 has the offset 1 (0x1) of flag 0:0; both write the same byte "
            "[duplicate-offset]\n"},
    // The cut as the window makes it: never half a double-byte character.
    {.name = "CheckTextCutLengths", .args = {"check", "t.qmt"},
     .files = {{"t.qmt", "#title\n" + std::string(254, 'a') + "\x93\xfa\n#copy\n" + std::string(300, 'b') +
                             "\n#tab\nP\n#end\n"}},
     .err = "t.qmt:2: warning: the title of 256 bytes is cut to 254 [text-cut]\n"
            "t.qmt:4: warning: the credit of 300 bytes is cut to 255 [text-cut]\n"},
    // A path's bytes that are no UTF-8 come back through \udcXX, never as U+FFFD.
    {.name = "JsonPathsNotUtf8", .args = {"check", "--json", "p\xff.qmt", "q\xfe.qmt"},
     .files = {{"p\xff.qmt", "#tab\nP\nF\n1\n#end\n"}}, .status = 1,
     .out = R"({"files": [{"file": "p\udcff.qmt", "loads": true, "diagnostics": []}, {"file": "q\udcfe.qmt", )"
            R"("loads": false, "diagnostics": [{"line": null, "severity": "error", "code": "cannot-open", )"
            R"("message": "cannot open 'q\udcfe.qmt': No such file or directory"}]}]})" "\n",
     .notOnWindows = NotUtf8},
    {.name = "DiffJsonPathNotUtf8", .args = {"diff", "--json", "o\xe9.sav", "n.sav"},
     .files = {{"o\xe9.sav", "AB"}, {"n.sav", "AC"}}, .status = 1,
     .out = R"({"old": {"path": "o\udce9.sav", "size": 2}, "new": {"path": "n.sav", "size": 2}, )"
            R"("changes": [{"offset": 1, "old": 66, "new": 67, "flags": []}]})" "\n",
     .notOnWindows = NotUtf8},
    {.name = "CheckJson", .args = {"check", "--json", "w.qmt", "nope.qmt", "b.qmt"},
     .files = {{"w.qmt", Warned}, {"b.qmt", "#tab\n#x\nF\n1\n"}}, .status = 1,
     .out = R"({"files": [{"file": "w.qmt", "loads": true, "diagnostics": [{"line": 6, "severity": "warning", )"
            R"("code": "duplicate-offset", "message": "flag 0:1 has the offset 1 (0x1) of flag 0:0; both write )"
            R"(the same byte"}]}, {"file": "nope.qmt", "loads": false, "diagnostics": [{"line": null, )"
            R"("severity": "error", "code": "cannot-open", "message": "cannot open 'nope.qmt': No such file or )"
            R"(directory"}]}, {"file": "b.qmt", "loads": false, "diagnostics": [{"line": 2, "severity": )"
            R"("warning", "code": "hash-page-name", "message": "page name \"#x\" begins with \"#\": the first )"
            R"(non-empty line after \"#tab\" is always the page name"}, {"line": 4, "severity": "error", "code": )"
            R"("end-of-file", "message": "the file ends inside a page section ()"
            "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの終端に達しました。)\"}]}]}\n"},
    {.name = "CheckJsonQuietStrict", .args = {"check", "--json", "-q", "--strict", "w.qmt"},
     .files = {{"w.qmt", Warned}}, .status = 1,
     .out = R"({"files": [{"file": "w.qmt", "loads": true, "diagnostics": []}]})" "\n"},
    {.name = "CheckQuietShort", .args = {"check", "-q", "w.qmt"}, .files = {{"w.qmt", Warned}}},
    // Without --strict, --quiet only loads: the error keeps its line.
    {.name = "CheckJsonQuiet", .args = {"check", "--json", "-q", "w.qmt", "b.qmt"},
     .files = {{"w.qmt", Warned}, {"b.qmt", "#tab\n#x\nF\n1\n"}}, .status = 1,
     .out = R"({"files": [{"file": "w.qmt", "loads": true, "diagnostics": []}, {"file": "b.qmt", "loads": )"
            R"(false, "diagnostics": [{"line": 4, "severity": "error", "code": "end-of-file", "message": )"
            R"("the file ends inside a page section ()" "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの終端に達しました。)\"}]}]}\n"},

    // --- diff: status as cmp's
    {.name = "DiffText", .args = {"diff", "a.sav", "b.sav"}, .files = {{"a.sav", SaveA}, {"b.sav", SaveB}},
     .status = 1,
     .out = "1 (0x1): 1 -> 255\n5 (0x5): 5 -> 1\n6 (0x6): 6 -> 0\n12 (0xc): none -> 16\n13 (0xd): none -> 17\n"},
    {.name = "DiffShorterNew", .args = {"diff", "b.sav", "a.sav", "--old", "0x11"},
     .files = {{"a.sav", SaveA}, {"b.sav", SaveB}}, .status = 1, .out = "13 (0xd): 17 -> none\n"},
    {.name = "DiffWithProject", .args = {"diff", "--project", "p.qmt", "a.sav", "b.sav"},
     .files = {{"a.sav", SaveA}, {"b.sav", SaveB}, {"p.qmt", DiffProject}}, .status = 1,
     .out = "1 (0x1): 1 -> 255  0:0 \"Items/Potion\"; 1:1 \"Story/Also potion\"\n5 (0x5): 5 -> 1  0:1 \"Items/Key\"\n"
            "6 (0x6): 6 -> 0\n12 (0xc): none -> 16\n13 (0xd): none -> 17  1:0 \"Story/Chapter\"\n"},
    {.name = "DiffFilters", .args = {"diff", "a.sav", "b.sav", "--old", "$5", "--new", "1"},
     .files = {{"a.sav", SaveA}, {"b.sav", SaveB}}, .status = 1, .out = "5 (0x5): 5 -> 1\n"},
    {.name = "DiffFilterListsNothing", .args = {"diff", "a.sav", "b.sav", "--new", "200"},
     .files = {{"a.sav", SaveA}, {"b.sav", SaveB}}},
    {.name = "DiffSame", .args = {"diff", "a.sav", "c.sav"}, .files = {{"a.sav", SaveA}, {"c.sav", SaveA}}},
    {.name = "DiffEmptyFiles", .args = {"diff", "a.sav", "c.sav"}, .files = {{"a.sav", ""}, {"c.sav", ""}}},
    {.name = "DiffJson", .args = {"diff", "--json", "--project", "p.qmt", "a.sav", "b.sav", "--new", "17"},
     .files = {{"a.sav", SaveA}, {"b.sav", SaveB}, {"p.qmt", DiffProject}}, .status = 1,
     .out = R"({"old": {"path": "a.sav", "size": 12}, "new": {"path": "b.sav", "size": 14}, "changes": [)"
            R"({"offset": 13, "old": null, "new": 17, "flags": ["1:0"]}]})" "\n"},
    {.name = "DiffJsonAll", .args = {"diff", "--json", "a.sav", "b.sav", "--old", "6"},
     .files = {{"a.sav", SaveA}, {"b.sav", SaveB}}, .status = 1,
     .out = R"({"old": {"path": "a.sav", "size": 12}, "new": {"path": "b.sav", "size": 14}, "changes": [)"
            R"({"offset": 6, "old": 6, "new": 0, "flags": []}]})" "\n"},
    {.name = "DiffMissing", .args = {"diff", "a.sav", "none.sav"}, .files = {{"a.sav", SaveA}}, .status = 2,
     .err = "qmt: cannot open 'none.sav': No such file or directory\n"},
    {.name = "DiffFolder", .args = {"diff", ".", "a.sav"}, .files = {{"a.sav", SaveA}}, .status = 2,
     .err = "qmt: cannot open '.': Is a directory\n"},
    {.name = "DiffDevice", .args = {"diff", "/dev/zero", "a.sav"}, .files = {{"a.sav", SaveA}}, .status = 2,
     .err = "qmt: cannot open '/dev/zero': not a regular file\n"},
    // A file that states no size but has content would compare as empty.
    {.name = "DiffProcFile", .args = {"diff", "/proc/self/stat", "a.sav"}, .files = {{"a.sav", SaveA}}, .status = 2,
     .err = "qmt: cannot open '/proc/self/stat': a file of unknown size\n"},
    {.name = "DiffProjectFails", .args = {"diff", "--project", "p.qmt", "a.sav", "a.sav"},
     .files = {{"a.sav", SaveA}, {"p.qmt", "#tab\nP\n"}}, .status = 2,
     .err = "p.qmt:2: error: the file ends inside a page section (ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの終端に達しました。)\n"},
    {.name = "DiffBadValue", .args = {"diff", "a.sav", "a.sav", "--old", "256"}, .files = {{"a.sav", SaveA}},
     .status = 2,
     .err = "qmt: --old: bad value \"256\": expected 0 to 255 in decimal, or hexadecimal after 0x or $\n" + TryHelp},

    // --- flag values from one save into another
    {.name = "ReadValues", .args = {"read", "s.qmt", "t.sav", "--values"},
     .files = {{"s.qmt", Small}, {"t.sav", "ABCDEF"}}, .out = "0:0=67\n0:1=70\n1:1=67\n"},
    {.name = "ReadValuesNotJson", .args = {"read", "s.qmt", "t.sav", "--values", "--json"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: --json and --values cannot be given together\n" + TryHelp},
    {.name = "ApplyValuesFile", .args = {"apply", "s.qmt", "t.sav", "--values", "v.txt"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"v.txt", "# saved\r\n0:0=0x61\r\n\r\n  \t\r\nItems/Key=98\r\n1:0=99"}},
     .after = {{"t.sav", "ABaDEbGc"}}},
    {.name = "ApplyValuesStandardInput", .args = {"apply", "s.qmt", "t.sav", "--values", "-", "-v"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .out = "2 -> 97\n5 -> 98\n2 -> 97\n",
     .after = {{"t.sav", "ABaDEbGH"}}, .input = "0:0=97\n0:1=98\n1:1=97\n"},
    {.name = "ApplyValuesWithSetAndPage", .args = {"apply", "s.qmt", "t.sav", "-p", "0", "--values", "v.txt", "-s", "0:0=65"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"v.txt", "0:0=65\n"}},
     .after = {{"t.sav", std::string("ABADE\0GH", 8)}}},
    {.name = "ApplyValuesBadValue", .args = {"apply", "s.qmt", "t.sav", "--values", "v.txt"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"v.txt", "0:0=1\n\n0:1=256\n"}}, .status = 2,
     .err = "v.txt:3: error: \"0:1=256\": bad value \"256\": expected 0 to 255 in decimal, or hexadecimal after 0x or $\n" +
            TryHelp},
    {.name = "ApplyValuesBadLine", .args = {"apply", "s.qmt", "t.sav", "--values", "v.txt"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"v.txt", "0:0=1\nbad line\n"}}, .status = 2,
     .err = "v.txt:2: error: \"bad line\": expected REF=VALUE\n" + TryHelp},
    {.name = "ApplyValuesUnknownFlag", .args = {"apply", "s.qmt", "t.sav", "--values", "-"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "-:2: error: no flag 0:9: flags of page 0 \"Items\": 0:0 \"Potion\", 0:1 \"Key\"\n" + TryHelp,
     .input = "0:0=1\n0:9=1\n"},
    {.name = "ApplyValuesTwoValues", .args = {"apply", "s.qmt", "t.sav", "--values", "v.txt"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"v.txt", "0:1=1\nItems/Key=1\n0:1=2\n"}}, .status = 2,
     .err = "v.txt:3: error: flag 0:1 is given 2 here and 1 at v.txt:1\n" + TryHelp},
    {.name = "ApplyValuesAgainstSet", .args = {"apply", "s.qmt", "t.sav", "--set", "0:1=1", "--values", "v.txt"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"v.txt", "0:1=2\n"}}, .status = 2,
     .err = "qmt: --set \"0:1=1\" and v.txt:1: \"0:1=2\" give flag 0:1 two values\n" + TryHelp},
    {.name = "ApplyValuesLineTooLong", .args = {"apply", "s.qmt", "t.sav", "--values", "-"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "-:2: error: a line longer than 65536 bytes\n" + TryHelp, .input = "0:0=1\n" + std::string(70000, 'x')},
    {.name = "ApplyValuesMissingFile", .args = {"apply", "s.qmt", "t.sav", "--values", "v.txt"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 1,
     .err = "qmt: cannot open 'v.txt': No such file or directory\n"},
    {.name = "ApplyValuesFolder", .args = {"apply", "s.qmt", "t.sav", "--values", "."},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 1,
     .err = "qmt: cannot open '.': Is a directory\n"},
    {.name = "ApplyValuesEmpty", .args = {"apply", "s.qmt", "t.sav", "--values", "-"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: nothing to write: give --set REF=VALUE, --page PAGE or --all\n" + TryHelp, .input = "# none\n"},

    // --- short options
    {.name = "ShortOptions", .args = {"apply", "-n", "-a", "-s", "0:0=1", "s.qmt", "t.sav"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .out = "2 67 -> 1\n5 70 -> 0\n7 72 -> 0\n2 1 -> 0\n"},
    {.name = "PageAndAllRefused", .args = {"apply", "-p", "0", "-a", "s.qmt", "t.sav"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: --page and --all cannot be given together\n" + TryHelp},
    {.name = "ShortBackupAndSuffix", .args = {"apply", "-b", "-S", ".old", "-s", "0:0=0x21", "s.qmt", "t.sav"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.old", Target}},
     .env = {{"VERSION_CONTROL", "simple"}}},
};

// CaseName turns each .name into the test's name, so names must be unique and use only letters,
// digits and underscores. In CheckTextCutLengths the title is 254 'a' bytes plus one double-byte
// character, 256 in all; a cut at 255 would split that character, so the title keeps 254, while
// the credit of 300 single bytes keeps 255. ShortOptions is -n, -a and -s: the dry run prints each
// write with the byte before it, and its last line, 2 1 -> 0, shows 1:1 seeing the 1 that 0:0
// would have written to the same offset.
INSTANTIATE_TEST_SUITE_P(Authors, CliProcessTest, testing::ValuesIn(Cases), CaseName);

// The values one save holds, carried into another through a pipe, as
// `qmt read p.qmt a.sav --values | qmt apply p.qmt b.sav --values -` does.
TEST_F(CliProcessTest, ValuesCarryOneSaveIntoAnother) {
  // Small's flags lie at offsets 2, 5, 7 and 2 again for 1:1, all inside the 8 bytes of a.sav.
  WriteFile(dir_ / "s.qmt", Small);
  WriteFile(dir_ / "a.sav", "abcdefgh");
  WriteFile(dir_ / "b.sav", "ABCDE");
  // read --values prints one REF=VALUE line per flag, in the form that apply --values reads back.
  const QmtRun read = RunQmt({"read", "s.qmt", "a.sav", "--values"}, {.dir = dir_});
  ASSERT_EQ(read.child.status, 0) << read.err;
  // a.sav holds 'c' = 99 at 2, 'f' = 102 at 5 and 'h' = 104 at 7; 1:1 repeats offset 2 and so
  // gives 99 again.
  EXPECT_EQ(read.out, "0:0=99\n0:1=102\n1:0=104\n1:1=99\n");
  // b.sav has 5 bytes, so offsets 5 and 7 lie at or past its end and need --grow. The read's
  // output becomes standard input, named by "-". 0:0 and 1:1 are different flags, so their shared
  // offset does not make a conflict.
  const QmtRun apply = RunQmt({"apply", "s.qmt", "b.sav", "--values", "-", "--grow"}, {.dir = dir_, .input = read.out});
  EXPECT_EQ(apply.child.status, 0) << apply.err;
  // Growing from 5 bytes to 8 leaves offset 6, which no flag writes, as a zero byte; the s literal
  // keeps that zero inside the std::string.
  EXPECT_EQ(ReadFile(dir_ / "b.sav"), "ABcDEf\0h"s);
  // Nothing differs at a flag any more.
  const QmtRun diff = RunQmt({"diff", "--project", "s.qmt", "a.sav", "b.sav"}, {.dir = dir_});
  // Status 1, as cmp gives for files that differ: the unwritten capitals and the zero at 6 still
  // differ from a.sav.
  EXPECT_EQ(diff.child.status, 1);
  // None of the offsets 0, 1, 3, 4 and 6 belongs to a flag of s.qmt, so no flag names follow the
  // values; 103 is a.sav's 'g' against the zero left by --grow.
  EXPECT_EQ(diff.out, "0 (0x0): 97 -> 65\n1 (0x1): 98 -> 66\n3 (0x3): 100 -> 68\n4 (0x4): 101 -> 69\n"
                      "6 (0x6): 103 -> 0\n");
}

// A closed output, with SIGPIPE ignored (Windows has none): the failed
// write is reported in the system's words with status 1, after the writes
// of an apply are all made.
TEST_F(CliProcessTest, ClosedOutputIsReportedAsABrokenPipe) {
  // t.sav starts as Target so that the last check can tell that the apply's write was made.
  WriteFile(dir_ / "s.qmt", Small);
  WriteFile(dir_ / "t.sav", Target);
  // Each command is paired with the standard error it must give once its standard output is a
  // closed pipe; only the apply adds that its write was done.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--version"}, "qmt: write error: Broken pipe\n"},
      {{"show", "s.qmt"}, "qmt: write error: Broken pipe\n"},
      {{"read", "s.qmt", "t.sav", "--values"}, "qmt: write error: Broken pipe\n"},
      {{"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "-v"}, "qmt: write error: Broken pipe; the write was done\n"},
  };
  for (const auto& [args, err] : cases) {
    // With SIGPIPE ignored, a write to the closed pipe fails with EPIPE instead of ending the
    // process, so qmt itself has to report it.
    const QmtRun run = RunQmt(args, {.dir = dir_, .output = Output::ClosedPipeWithoutSignal});
    EXPECT_EQ(run.child.status, 1) << args[0];
    EXPECT_EQ(run.err, err);
  }
  // The '!' (0x21) at offset 2 shows that the apply changed the target even though its verbose
  // output could not be written.
  EXPECT_EQ(ReadFile(dir_ / "t.sav"), "AB!DEFGH");
}

// A standard stream that qmt is started without (closed; for qmt.exe, no
// handle at all) stops nothing: the others are written, and what goes to
// the missing one fails as a write error.
TEST_F(CliProcessTest, StartsWithoutAStandardStream) {
  WriteFile(dir_ / "s.qmt", Small);
  // A run with all three streams open gives the output that the other runs are compared with.
  const QmtRun whole = RunQmt({"show", "s.qmt"}, {.dir = dir_});
  ASSERT_EQ(whole.child.status, 0) << whole.err;
  // Closing standard input (0) or standard error (2) must leave the show's output and its status
  // of 0 unchanged.
  for (int closed : {0, 2}) {
    const QmtRun run = RunQmt({"show", "s.qmt"}, {.dir = dir_, .closed = closed});
    EXPECT_EQ(run.child.status, 0) << "stream " << closed << ": " << run.err;
    EXPECT_EQ(run.out, whole.out) << "stream " << closed;
  }
  // With standard output (1) closed, writing to it fails with EBADF, which is reported on standard
  // error with status 1.
  const QmtRun run = RunQmt({"show", "s.qmt"}, {.dir = dir_, .closed = 1});
  EXPECT_EQ(run.child.status, 1);
  EXPECT_EQ(run.err, "qmt: write error: Bad file descriptor\n");
}

// --help and --version fail when what they print cannot be written.
TEST_F(CliProcessTest, HelpAndVersionFailOnAFullDevice) {
  // Top-level help, subcommand help in long and short form, and --version all print to standard
  // output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"apply", "--help"}, {"diff", "-h"}}) {
    // Standard output goes to a full device here, so the printing fails with No space left on
    // device, and qmt must report that with status 1 instead of the usual 0.
    const QmtRun full = RunQmt(args, {.dir = dir_, .output = Output::FullDevice});
    EXPECT_EQ(full.child.status, 1) << args[0];
    EXPECT_EQ(full.err, "qmt: write error: No space left on device\n");
    // The same arguments with ordinary output succeed, so the status 1 above comes from the output
    // alone.
    EXPECT_EQ(RunQmt(args, {.dir = dir_}).child.status, 0) << args[0];
  }
}

}  // namespace
