// qmt, the command-line tool, as a process, case by case, with the files it
// is given and the files it leaves behind: the built program, or qmt.exe
// through Wine (qmt_process.h).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli_cases.h"
#include "qmt_version.h"

namespace fs = std::filesystem;

namespace {

using namespace qmt_cli_test;

// ------------------------------------------------------- qmt as a process

// Code page 932: title テスト, page ｱｲﾃﾑ, flags 薬 and one with a byte that
// code page 932 does not define (0xA0).
const std::string Japanese =
    "#title\n\x83\x65\x83\x58\x83\x67\n#tab\n\xB1\xB2\xC3\xD1\n\x96\xF2\n1\nbad\xA0name\n3\n#end\n";

// The same name twice, and a name that needs escaping in JSON.
const std::string Awkward =
    "#tab\nP\nx\n0\nx\n1\nq\"u\\o\tte\n2\n#end\n";

// Pages named "1" and "2": page 1's number is page 0's name.
const std::string NumberNames = "#tab\n1\nf\n1\n#tab\n2\ng\n2\n#end\n";

// Escape sequences and other control characters in every kind of text.
const std::string Controls =
    "#title\n\x1b]0;owned\x07\n#tab\nP\x1b[2J\n\tf\x7f\n1\n#doc\n\x1b[31mred\n#eodoc\n#end\n";

const std::string Big(1024, '\0');

// Joins part(0) through part(n - 1) in order; an n of 0 or less gives an empty string.
std::string Repeat(int n, const std::function<std::string(int)>& part) {
  std::string s;
  for (int i = 0; i < n; ++i) s += part(i);
  return s;
}

const std::string SeventeenPages =
    Repeat(17, [](int i) { return "#tab\nPage" + std::to_string(i) + "\n"; }) + "#end\n";
const std::string SeventeenFlags =
    "#tab\nP\n" + Repeat(17, [](int i) { return "F" + std::to_string(i) + "\n" + std::to_string(i) + "\n"; }) +
    "#end\n";

// The window's own message for an offset that is not a number, kept byte for byte; BadOffset puts
// it in parentheses at the end of every bad-offset error.
const std::string BadOffsetMessage =
    "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの文法に異常があります。 ｵﾌｾｯﾄが整数ではありません。";
// The window's own message for a file that ends too early; EndOfFile and the JSON cases place it
// after the English words.
const std::string EndOfFileMessage = "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの終端に達しました。";
// Load errors as qmt prints them: the words, quoting the line, then the
// likely cause where one shows, then the window's message.
std::string BadOffset(const std::string& quoted, const std::string& cause = "") {
  // `quoted` arrives with its quotes and escapes in place, and `cause` brings its own ": " or ";
  // ", so it is appended straight after the range. A long line is quoted cut:
  // CheckBadOffsetQuotedShort keeps the first 128 bytes, the 4 of ESC [ 2 J and 124 '7's, shows
  // ESC as \x1B and ends the quote with "…". ErrorsQuoteNamesShortAndVisible cuts a page name the
  // same way.
  return "error: the offset " + quoted + " is not a whole number from 0 to 2147483647" + cause + " (" +
         BadOffsetMessage + ")";
}
const std::string CommentCause =
    " was read as a flag name: inside a page section every line is a flag name or an offset up to a line "
    "beginning with \"#\", and \";\" starts a comment only outside page sections";
const std::string EndOfFile = "error: the file ends inside a page section (" + EndOfFileMessage + ")";

// Example's $1A0 prints as 416 (0x1a0) and 0x200 as 512 (0x200). Each flag is prefixed by its
// page:flag pair, and the empty doc line appears as a bare "  doc:" with no trailing blank.
const std::string ExampleShow =
    "title: Example patch set\n"
    "credit: made for the manual\n"
    "page 0: Items\n"
    "  0:0 offset 256 (0x100): Potion count\n"
    "  0:1 offset 416 (0x1a0): Key found\n"
    "  doc: Values are raw bytes.\n"
    "  doc:\n"
    "  doc: Key found: 1 means found.\n"
    "page 1: Story\n"
    "  1:0 offset 512 (0x200): Chapter\n";

// The same project as JSON: offsets in decimal only, the doc as an array of lines with "" for the
// empty one, and an empty array for a page without a doc.
const std::string ExampleJson =
    R"({"title": "Example patch set", "credit": "made for the manual", "pages": [)"
    R"({"name": "Items", "flags": [{"name": "Potion count", "offset": 256}, )"
    R"({"name": "Key found", "offset": 416}], "doc": ["Values are raw bytes.", "", )"
    R"("Key found: 1 means found."]}, {"name": "Story", "flags": [{"name": "Chapter", )"
    R"("offset": 512}], "doc": []}]})"
    "\n";


// Used as setup, after the files are written. read still opens the target (ReadReadOnlyTarget),
// while apply, even with --dry-run, fails with ReadOnly's message and leaves the target as it was.
// UsageErrorBeforeReadOnlyTarget uses it to show the order of the checks.
void MakeReadOnly(const fs::path& dir) { chmod((dir / "t.sav").c_str(), 0444); }
// Makes a FIFO named "pipe" in the case's folder and fails the case if mkfifo fails. read refuses
// it as not a regular file; a dry run with --grow refuses it with Illegal seek.
void MakePipe(const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0); }
// The open error for a target whose write permission MakeReadOnly removed.
const std::string ReadOnly = "qmt: cannot open 't.sav' for writing: Permission denied\n";

// Copies a braced list of strings into the vector that Usage takes, so that each usage case can
// write its arguments inline.
std::vector<std::string> Args(std::initializer_list<std::string> a) { return a; }

// Each usage error of apply, with the target left alone and nothing on
// standard output.
CliCase Usage(std::string name, std::vector<std::string> args, std::string err, bool part = false) {
  // Builds a usage-error case of apply: no standard output and, since `after` stays empty, every
  // file exactly as it was given.
  CliCase c;
  c.name = std::move(name);
  c.args = std::move(args);
  // a.qmt is Awkward, with two flags both named x, which AmbiguousFlagName needs; the other usage
  // cases use s.qmt and t.sav.
  c.files = {{"s.qmt", Small}, {"a.qmt", Awkward}, {"t.sav", Target}};
  // Status 2 marks usage errors; failures of files or writes, such as a read-only or too-short
  // target, give 1 instead.
  c.status = 2;
  // A full message gets TryHelp appended here. A part must not carry it, because RunCase then
  // checks that standard error ends with TryHelp and has exactly two lines.
  c.err = part ? std::move(err) : std::move(err) + TryHelp;
  c.errIsPart = part;
  return c;
}

// Run by Cases/CliProcessTest.Runs, each case through RunCase in a fresh folder. In Small, 0:0
// lies at 2, 0:1 at 5, 1:0 at 7 and 1:1 at 2 again, so on the 8-byte Target 1:1 writes after 0:0
// to the same byte. ApplyInDeclarationOrder leaves 57 ('9') at offset 2 even though 0:0=53 comes
// last on the command line, and ApplyAllLaterPageDecides leaves 2. With --page or --all, a flag
// given no --set is written as 0, and a flag at or past the end is refused unless --grow is given.
const CliCase ProcessCases[] = {
    // --- general
    {.name = "Version", .args = {"--version"}, .out = std::string("qmt ") + ProgramVersion + "\n"},
    {.name = "Help", .args = {"--help"}, .out = "apply", .outIsPart = true},
    {.name = "ApplyHelp", .args = {"apply", "--help"}, .out = "--dry-run", .outIsPart = true},
    {.name = "NoSubcommand", .args = {}, .status = 2, .err = "qmt: ", .errIsPart = true},
    {.name = "UnknownSubcommand", .args = {"frob", "x"}, .status = 2,
     .err = "qmt: unknown subcommand \"frob\": expected check, show, read, apply, diff or recover\n" + TryHelp},
    {.name = "UnknownOption", .args = {"show", "--nope", "p.qmt"}, .files = {{"p.qmt", Example}},
     .status = 2, .err = "--nope", .errIsPart = true},
    {.name = "MissingArgument", .args = {"read", "p.qmt"}, .files = {{"p.qmt", Example}},
     .status = 2, .err = "TARGET", .errIsPart = true},

    // --- check
    {.name = "CheckSilentWhenAllLoadWithoutWarnings", .args = {"check", "a.qmt", "b.qmt"},
     .files = {{"a.qmt", Example}, {"b.qmt", NumberNames}}},
    // warnings alone fail only with --strict; --quiet leaves errors only
    {.name = "CheckWarningsPassUnlessStrict", .args = {"check", "s.qmt", "e.qmt"},
     .files = {{"s.qmt", Small}, {"e.qmt", ""}},
     .err = "s.qmt:12: warning: flag 1:1 has the offset 2 (0x2) of flag 0:0; both write the same byte "
            "[duplicate-offset]\ne.qmt: warning: the project declares no page [no-pages]\n"},
    {.name = "CheckStrict", .args = {"check", "--strict", "e.qmt"}, .files = {{"e.qmt", ""}}, .status = 1,
     .err = "e.qmt: warning: the project declares no page [no-pages]\n"},
    {.name = "CheckStrictQuiet", .args = {"check", "--strict", "-q", "e.qmt", "a.qmt"},
     .files = {{"e.qmt", ""}, {"a.qmt", Example}}, .status = 1},
    {.name = "CheckQuietShowsErrors", .args = {"check", "--quiet", "e.qmt", "b.qmt"},
     .files = {{"e.qmt", "#tab\n#tab\nF\n1\n"}, {"b.qmt", "#tab\nP\nF\n$\n#end\n"}}, .status = 1,
     .err = "e.qmt:4: " + EndOfFile + "\nb.qmt:4: " + BadOffset("\"$\"") + "\n"},
    {.name = "CheckReportsEachFailingFile",
     .args = {"check", "eof.qmt", "good.qmt", "missing.qmt", "offset.qmt"},
     .files = {{"eof.qmt", "#tab\nP\nF\n1\n"}, {"good.qmt", Example},
               {"offset.qmt", "#title\nT\n#tab\nP\nF\n12x\n#end\n"}},
     .status = 1,
     .err = "eof.qmt:4: " + EndOfFile + "\n" + "qmt: cannot open 'missing.qmt': No such file or directory\n" +
            "offset.qmt:6: " + BadOffset("\"12x\"") + "\n"},
    {.name = "CheckNegativeOffset", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nA\n1\nB\n-1\n#end\n"}}, .status = 1,
     .err = "n.qmt:6: " + BadOffset("\"-1\"") + "\n"},
    {.name = "CheckEmptyLineBeforeOffset", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nA\n\n1\n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " +
            BadOffset("\"\"", ": the line is empty; a flag's offset stands on the line right after its name") + "\n"},
    // The text that could not be read is quoted, its blanks told apart, and
    // the likely cause named where one shows.
    {.name = "CheckOffsetWithTrailingBlank", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nF\n0x309 \n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " + BadOffset("\"0x309 \"", ": it ends with a blank, which an offset may not") + "\n"},
    {.name = "CheckOffsetWithTrailingTab", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nF\n$1A0\t\n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " + BadOffset("\"$1A0\\x09\"", ": it ends with a blank, which an offset may not") + "\n"},
    {.name = "CheckOffsetAfterTab", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nF\n\t256\n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " +
            BadOffset("\"\\x09256\"", ": it begins with a tab; only spaces may stand before an offset") + "\n"},
    {.name = "CheckBadOffsetWithBlanksNamesNoCause", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nF\n12a \n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " + BadOffset("\"12a \"") + "\n"},
    {.name = "CheckCommentInPage", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\n; potions\nPotion\n256\n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " + BadOffset("\"Potion\"", "; the line \"; potions\"" + CommentCause) + "\n"},
    {.name = "CheckBadOffsetQuotedShort", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#tab\nP\nF\n\x1b[2J" + std::string(300, '7') + "\n#end\n"}}, .status = 1,
     .err = "n.qmt:4: " + BadOffset("\"\\x1B[2J" + std::string(124, '7') + "…\"") + "\n"},
    {.name = "CheckPageNameRunsOut", .args = {"check", "n.qmt"},
     .files = {{"n.qmt", "#title\nT\n#tab\n\n\n"}}, .status = 1,
     .err = "n.qmt:5: " + EndOfFile + "\n"},
    {.name = "CheckSeventeenthPage", .args = {"check", "n.qmt"}, .files = {{"n.qmt", SeventeenPages}},
     .status = 1, .err = "n.qmt:34: error: a 17th page \"Page16\": a project holds at most 16 (これ以上ﾍﾟｰｼﾞﾃﾞｰﾀは増やせません。)\n"},
    {.name = "CheckSeventeenthFlag", .args = {"check", "n.qmt"}, .files = {{"n.qmt", SeventeenFlags}},
     .status = 1, .err = "n.qmt:35: error: a 17th flag \"F16\" in one page: a page holds at most 16 (これ以上ﾌﾗｸﾞﾃﾞｰﾀは増やせません。)\n"},
    {.name = "CheckFolder", .args = {"check", "."}, .status = 1,
     .err = "qmt: cannot open '.': Is a directory\n"},

    // --- show
    {.name = "ShowText", .args = {"show", "p.qmt"}, .files = {{"p.qmt", Example}}, .out = ExampleShow},
    {.name = "ShowJson", .args = {"show", "--json", "p.qmt"}, .files = {{"p.qmt", Example}},
     .out = ExampleJson},
    {.name = "ShowEmptyProjectJson", .args = {"show", "p.qmt", "--json"}, .files = {{"p.qmt", "#end\n"}},
     .out = "{\"title\": \"\", \"credit\": \"\", \"pages\": []}\n"},
    {.name = "ShowEmptyProjectText", .args = {"show", "p.qmt"}, .files = {{"p.qmt", ""}},
     .out = "title:\ncredit:\n"},
    {.name = "ShowDecodesCodePage932", .args = {"show", "j.qmt"}, .files = {{"j.qmt", Japanese}},
     .out = "title: テスト\ncredit:\npage 0: ｱｲﾃﾑ\n  0:0 offset 1 (0x1): 薬\n"
            "  0:1 offset 3 (0x3): bad\xEF\xBF\xBDname\n"},
    {.name = "ShowJsonEscapes", .args = {"show", "--json", "a.qmt"}, .files = {{"a.qmt", Awkward}},
     .out = R"({"title": "", "credit": "", "pages": [{"name": "P", "flags": [{"name": "x", )"
            R"("offset": 0}, {"name": "x", "offset": 1}, {"name": "q\"u\\o\u0009te", "offset": 2}], )"
            R"("doc": []}]})"
            "\n"},
    {.name = "ShowFailedLoadPrintsNothing", .args = {"show", "--json", "p.qmt"},
     .files = {{"p.qmt", "#tab\nP\nF\n$\n#end\n"}}, .status = 1,
     .err = "p.qmt:4: " + BadOffset("\"$\"") + "\n"},

    // --- read
    {.name = "ReadText", .args = {"read", "s.qmt", "t.sav"},
     .files = {{"s.qmt", Small}, {"t.sav", "ABCDEF"}},
     .out = "size: 6\npage 0: Items\n"
            "  0:0 offset 2 (0x2) value 67 (0x43): Potion\n"
            "  0:1 offset 5 (0x5) value 70 (0x46): Key\n"
            "page 1: Story\n"
            "  1:0 offset 7 (0x7) past end: Chapter\n"
            "  1:1 offset 2 (0x2) value 67 (0x43): Same as potion\n"},
    {.name = "ReadJson", .args = {"read", "--json", "s.qmt", "t.sav"},
     .files = {{"s.qmt", Small}, {"t.sav", std::string("\0\xff\x80" "DEF", 6)}},
     .out = R"({"size": 6, "pages": [{"name": "Items", "flags": [{"name": "Potion", "offset": 2, )"
            R"("value": 128}, {"name": "Key", "offset": 5, "value": 70}]}, {"name": "Story", "flags": [)"
            R"({"name": "Chapter", "offset": 7, "value": null}, {"name": "Same as potion", )"
            R"("offset": 2, "value": 128}]}]})"
            "\n"},
    {.name = "ReadReadOnlyTarget", .args = {"read", "--json", "s.qmt", "t.sav"},
     .files = {{"s.qmt", "#tab\nP\nF\n0\n#end\n"}, {"t.sav", "Z"}},
     .out = R"({"size": 1, "pages": [{"name": "P", "flags": [{"name": "F", "offset": 0, "value": 90}]}]})"
            "\n",
     .setup = MakeReadOnly},
    {.name = "ReadMissingTarget", .args = {"read", "s.qmt", "none.sav"}, .files = {{"s.qmt", Small}},
     .status = 1, .err = "qmt: cannot open 'none.sav': No such file or directory\n"},
    {.name = "ReadFolderTarget", .args = {"read", "s.qmt", "."}, .files = {{"s.qmt", Small}},
     .status = 1, .err = "qmt: cannot open '.': Is a directory\n"},
    // Bytes without places, or a size that says nothing: refused, not read as an empty save.
    {.name = "ReadDeviceTarget", .args = {"read", "s.qmt", "/dev/zero"}, .files = {{"s.qmt", Small}},
     .status = 1, .err = "qmt: cannot open '/dev/zero': not a regular file\n"},
    {.name = "ReadFifoTarget", .args = {"read", "--values", "s.qmt", "pipe"}, .files = {{"s.qmt", Small}},
     .status = 1, .err = "qmt: cannot open 'pipe': not a regular file\n",
     .setup = MakePipe},
    {.name = "ReadProcTarget", .args = {"read", "s.qmt", "/proc/self/stat"}, .files = {{"s.qmt", Small}},
     .status = 1, .err = "qmt: cannot open '/proc/self/stat': a file of unknown size\n"},
    {.name = "ReadFailedLoad", .args = {"read", "s.qmt", "t.sav"},
     .files = {{"s.qmt", "#tab\nP\n"}, {"t.sav", Target}}, .status = 1,
     .err = "s.qmt:2: " + EndOfFile + "\n"},

    // --- apply: what is written
    {.name = "ApplyByNumbers", .args = {"apply", "s.qmt", "t.sav", "--set", "0:1=0x0a", "--set", "1:0=$ff"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "ABCDE\nG\xff"}}},
    {.name = "ApplyByNames", .args = {"apply", "j.qmt", "t.sav", "--set", "ｱｲﾃﾑ/薬=0x30"},
     .files = {{"j.qmt", Japanese}, {"t.sav", Target}}, .after = {{"t.sav", "A0CDEFGH"}}},
    // declaration order, not command-line order: page 1 writes offset 2 last
    {.name = "ApplyInDeclarationOrder",
     .args = {"apply", "s.qmt", "t.sav", "--set", "1:1=57", "--set", "0:0=53"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB9DEFGH"}}},
    {.name = "ApplyPageWritesZeroWithoutSet",
     .args = {"apply", "s.qmt", "t.sav", "--page", "Items", "--set", "Items/Key=7"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}},
     .after = {{"t.sav", std::string("AB\0DE\x07GH", 8)}}},
    {.name = "ApplyPageByNumber", .args = {"apply", "s.qmt", "t.sav", "--page", "1", "--set", "1:0=1"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}},
     .after = {{"t.sav", std::string("AB\0DEFG\x01", 8)}}},
    {.name = "ApplyAllLaterPageDecides",
     .args = {"apply", "s.qmt", "t.sav", "--all", "--set", "0:0=1", "--set", "1:1=2"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}},
     .after = {{"t.sav", std::string("AB\x02" "DE\0G\0", 8)}}},
    {.name = "ApplyVerbose", .args = {"apply", "s.qmt", "t.sav", "--all", "--verbose"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .out = "2 -> 0\n5 -> 0\n7 -> 0\n2 -> 0\n",
     .after = {{"t.sav", std::string("AB\0DE\0G\0", 8)}}},

    // --- apply: previews and backups
    {.name = "DryRunChangesNothing",
     .args = {"apply", "s.qmt", "t.sav", "--all", "--set", "0:0=1", "--set", "1:1=0x10", "--dry-run"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}},
     .out = "2 67 -> 1\n5 70 -> 0\n7 72 -> 0\n2 1 -> 16\n"},
    {.name = "DryRunGrowingPastEnd", .args = {"apply", "s.qmt", "t.sav", "--all", "--dry-run", "--grow"},
     .files = {{"s.qmt", "#tab\nP\nA\n9\nB\n7\nC\n9\n#end\n"}, {"t.sav", "ABC"}},
     .out = "9 past end -> 0\n7 0 -> 0\n9 0 -> 0\n"},
    {.name = "DryRunRefusesFifo", .args = {"apply", "s.qmt", "pipe", "--all", "--dry-run", "--grow"},
     .files = {{"s.qmt", Small}}, .status = 1, .err = "qmt: cannot open 'pipe' for writing: Illegal seek\n",
     .setup = MakePipe},
    {.name = "DryRunRefusesReadOnly", .args = {"apply", "s.qmt", "t.sav", "--all", "--dry-run"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 1, .err = ReadOnly,
     .setup = MakeReadOnly},
    {.name = "BackupIsExactCopy", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", std::string("\0\r\n\x1a\xff" "FGH", 8)}},
     .after = {{"t.sav", std::string("\0\r!\x1a\xff" "FGH", 8)},
               {"t.sav.bak", std::string("\0\r\n\x1a\xff" "FGH", 8)}}},
    {.name = "BackupReplacesOldBackup", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.bak", "older and longer backup"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.bak", Target}}},
    {.name = "BackupFailsNothingWritten",
     .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 1,
     .err = "the backup failed, nothing was written", .errIsPart = true,
     .setup = [](const fs::path& d) { fs::create_directory(d / "t.sav.bak"); }},

    // --- apply: the end of the file
    {.name = "PastEndRefused", .args = {"apply", "s.qmt", "t.sav", "--all"},
     .files = {{"s.qmt", Small}, {"t.sav", "ABCDEF"}}, .status = 1,
     .err = "qmt: t.sav: flag 1:0 \"Story/Chapter\" at offset 7 (0x7) lies at or beyond the end of the "
            "file (6 bytes); --grow allows it\n"},
    {.name = "PastEndRefusedBeforeBackup", .args = {"apply", "s.qmt", "t.sav", "--all", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", "ABCDEF"}}, .status = 1,
     .err = "qmt: t.sav: flag 1:0 \"Story/Chapter\" at offset 7 (0x7) lies at or beyond the end of the "
            "file (6 bytes); --grow allows it\n"},
    {.name = "AtEndRefused", .args = {"apply", "s.qmt", "t.sav", "--set", "1:0=1"},
     .files = {{"s.qmt", Small}, {"t.sav", "ABCDEFG"}}, .status = 1,
     .err = "at offset 7 (0x7) lies at or beyond the end of the file (7 bytes)", .errIsPart = true},
    {.name = "PastEndGrows", .args = {"apply", "s.qmt", "t.sav", "--set", "1:0=0x31", "--grow"},
     .files = {{"s.qmt", Small}, {"t.sav", "ABCD"}}, .after = {{"t.sav", std::string("ABCD\0\0\0" "1", 8)}}},

    // --- apply: targets that cannot be written
    {.name = "ReadOnlyTarget", .args = {"apply", "s.qmt", "t.sav", "--all"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 1, .err = ReadOnly,
     .setup = MakeReadOnly},
    {.name = "MissingTargetNotCreated", .args = {"apply", "s.qmt", "none.sav", "--all", "--grow"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: cannot open 'none.sav' for writing: No such file or directory\n"},
    {.name = "FolderTarget", .args = {"apply", "s.qmt", ".", "--all", "--grow"},
     .files = {{"s.qmt", Small}}, .status = 1, .err = "qmt: cannot open '.' for writing: Is a directory\n"},
    // the failed write is named, and that nothing was changed; nothing is printed
    {.name = "FullDevice", .args = {"apply", "s.qmt", "/dev/full", "--all", "--grow"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: /dev/full: cannot write flag 0:0 \"Items/Potion\" at offset 2 (0x2): No space left on "
            "device; nothing was changed\n"},
    {.name = "FullDeviceVerbose", .args = {"apply", "s.qmt", "/dev/full", "--set", "0:0=1", "--grow", "--verbose"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: /dev/full: cannot write flag 0:0 \"Items/Potion\" at offset 2 (0x2): No space left on "
            "device; nothing was changed\n"},
    {.name = "FullDeviceBackupRefused", .args = {"apply", "s.qmt", "/dev/full", "--all", "--grow", "--backup"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: /dev/full: not a regular file; the backup failed, nothing was written\n"},
    {.name = "ApplyFailedLoad", .args = {"apply", "s.qmt", "t.sav", "--all"},
     .files = {{"s.qmt", SeventeenFlags}, {"t.sav", Target}}, .status = 1,
     .err = "s.qmt:35: error: a 17th flag \"F16\" in one page: a page holds at most 16 (これ以上ﾌﾗｸﾞﾃﾞｰﾀは増やせません。)\n"},
    {.name = "ApplyMissingProject", .args = {"apply", "x.qmt", "t.sav", "--all"},
     .files = {{"t.sav", Target}}, .status = 1, .err = "qmt: cannot open 'x.qmt': No such file or directory\n"},

    // --- apply: usage errors leave the target alone
    Usage("BadValueTooBig", Args({"apply", "s.qmt", "t.sav", "--set", "0:0=256"}),
          "qmt: --set \"0:0=256\": bad value \"256\": expected 0 to 255 in decimal, or hexadecimal "
          "after 0x or $\n"),
    Usage("BadValueHexWithoutPrefix", Args({"apply", "s.qmt", "t.sav", "--set", "0:0=ff"}),
          "bad value \"ff\"", true),
    Usage("BadValueNegative", Args({"apply", "s.qmt", "t.sav", "--set", "0:0=-1"}),
          "bad value \"-1\"", true),
    Usage("SetWithoutValue", Args({"apply", "s.qmt", "t.sav", "--set", "0:0"}),
          "qmt: --set \"0:0\": expected REF=VALUE\n"),
    Usage("UnknownFlagNumber", Args({"apply", "s.qmt", "t.sav", "--set", "0:2=1"}),
          "qmt: --set \"0:2=1\": no flag 0:2: flags of page 0 \"Items\": 0:0 \"Potion\", 0:1 \"Key\"\n"),
    Usage("UnknownPageNumber", Args({"apply", "s.qmt", "t.sav", "--set", "2:0=1"}),
          "qmt: --set \"2:0=1\": no flag 2:0: pages: 0 \"Items\", 1 \"Story\"\n"),
    Usage("UnknownFlagName", Args({"apply", "s.qmt", "t.sav", "--set", "Story/Potion=1"}),
          "qmt: --set \"Story/Potion=1\": no flag matches \"Story/Potion\"; flags of page 1 "
          "\"Story\": 1:0 \"Chapter\", 1:1 \"Same as potion\"\n"),
    Usage("AmbiguousFlagName", Args({"apply", "a.qmt", "t.sav", "--set", "P/x=1"}),
          "qmt: --set \"P/x=1\": \"P/x\" matches more than one flag: 0:0, 0:1; use P:F\n"),
    Usage("UnknownPage", Args({"apply", "s.qmt", "t.sav", "--page", "Extra"}),
          "qmt: --page: no page named \"Extra\"; pages: 0 \"Items\", 1 \"Story\"\n"),
    Usage("SetOutsidePage", Args({"apply", "s.qmt", "t.sav", "--page", "0", "--set", "1:0=1"}),
          "qmt: --set \"1:0=1\" names a flag of page 1, outside --page 0; it would not be written\n"),
    Usage("PageAndAll", Args({"apply", "s.qmt", "t.sav", "--page", "0", "--all"}), "--all", true),
    Usage("NothingToWrite", Args({"apply", "s.qmt", "t.sav"}),
          "qmt: nothing to write: give --set REF=VALUE, --page PAGE or --all\n"),
    [] {
      // The ref 9:9 is refused as a usage error with status 2 while the target is read-only. This
      // shows that refs are resolved before the target is opened; were the target opened first,
      // the case would end with ReadOnly's message and status 1. The lambda runs once while the
      // array is built, so it can add a field that Usage does not set.
      CliCase c = Usage("UsageErrorBeforeReadOnlyTarget",
                        Args({"apply", "s.qmt", "t.sav", "--set", "9:9=1"}), "no flag 9:9", true);
      // Setup runs after the files are written, so it is the t.sav given by Usage that loses its
      // write permission.
      c.setup = MakeReadOnly;
      return c;
    }(),
    Usage("SameFlagTwoValues", Args({"apply", "s.qmt", "t.sav", "--set", "0:1=1", "--set", "Items/Key=2"}),
          "qmt: --set \"0:1=1\" and --set \"Items/Key=2\" give flag 0:1 two values\n"),
    Usage("PageTwice", Args({"apply", "s.qmt", "t.sav", "--page", "0", "--page", "1"}), "--page", true),
    Usage("BadBackupControl", Args({"apply", "s.qmt", "t.sav", "--all", "--backup=sometimes"}),
          "qmt: invalid backup control \"sometimes\": expected none or off, numbered or t, existing or nil, "
          "simple or never\n"),
    Usage("AmbiguousBackupControl", Args({"apply", "s.qmt", "t.sav", "--all", "--backup=n"}),
          "ambiguous backup control \"n\"", true),
    Usage("TwoBackupControls", Args({"apply", "s.qmt", "t.sav", "--all", "--backup=t", "--backup=nil"}),
          "qmt: --backup=t and --backup=nil ask for different backups\n"),
    Usage("SuffixWithSlash", Args({"apply", "s.qmt", "t.sav", "--all", "--suffix=/x"}),
          "qmt: --suffix \"/x\": a suffix must not be empty or hold a '/'\n"),
    [] {
      // --backup without a value takes its kind from VERSION_CONTROL, so an invalid value there is
      // a usage error, as a bad --backup= is. In the backup cases, a numbered backup takes one
      // above the target's highest ~N~: t.sav.~1~ and ~9~ give ~10~, t.sav.~x~ and u.sav.~20~ do
      // not count, and a twenty-digit number still gives one more. --backup alone goes on
      // numbering once a numbered backup exists, and -S alone asks for a backup.
      CliCase c = Usage("BadVersionControl", Args({"apply", "s.qmt", "t.sav", "--all", "--backup"}),
                        "qmt: VERSION_CONTROL: invalid backup control", true);
      c.env = {{"VERSION_CONTROL", "sometimes"}};
      // Returning the finished case from an immediately called lambda lets a case that needs env
      // sit among the designated-initializer cases.
      return c;
    }(),

    // --- refs that read both as a number and as a name
    {.name = "PageNumberThatIsAnotherPagesName", .args = {"apply", "n.qmt", "t.sav", "--page", "1"},
     .files = {{"n.qmt", NumberNames}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: --page: \"1\" is the number of page 1 \"2\" and the name of page 0; give @1 or @0\n" + TryHelp},
    {.name = "PageByForcedNumber", .args = {"apply", "n.qmt", "t.sav", "--page", "@1", "--set", "1:0=0x31"},
     .files = {{"n.qmt", NumberNames}, {"t.sav", Target}}, .after = {{"t.sav", "AB1DEFGH"}}},
    {.name = "PageByNameOnly", .args = {"apply", "n.qmt", "t.sav", "--page", "2", "--set", "1:0=0x32"},
     .files = {{"n.qmt", NumberNames}, {"t.sav", Target}}, .after = {{"t.sav", "AB2DEFGH"}}},
    {.name = "SameFlagSameValueTwice",
     .args = {"apply", "s.qmt", "t.sav", "--set", "0:1=0x21", "--set", "Items/Key=33", "--verbose"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .out = "5 -> 33\n", .after = {{"t.sav", "ABCDE!GH"}}},

    // --- backup control
    {.name = "BackupNumbered", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup=numbered"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.~1~", "one"}, {"t.sav.~9~", "nine"},
               {"t.sav.~x~", "x"}, {"t.sav.~09~", "zero nine"}, {"u.sav.~20~", "other"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~10~", Target}}},
    {.name = "BackupNumberedPastNineDigits", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup=numbered"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.~999999999~", "nine digits"},
               {"t.sav.~1000000000~", "ten digits"}, {"t.sav.~99999999999999999999~", "twenty digits"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~100000000000000000000~", Target}}},
    {.name = "BackupExistingGoesOnNumbering", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.~1~", "one"}, {"t.sav.bak", "simple"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~2~", Target}}},
    {.name = "BackupNone", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup=off"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}}},
    {.name = "BackupSuffixImpliesBackup", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "-S", ".orig"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.~1~", "numbered"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~2~", Target}}},
    {.name = "BackupSimpleSuffix", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup=never", "--suffix=~"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.~1~", "numbered"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav~", Target}}},
    {.name = "BackupFromEnvironment", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "-b"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~1~", Target}},
     .env = {{"VERSION_CONTROL", "t"}}},
    {.name = "BackupSuffixFromEnvironment", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.old", Target}},
     .env = {{"SIMPLE_BACKUP_SUFFIX", ".old"}}},
    {.name = "BackupSuffixFromEnvironmentWithSlash", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.bak", Target}},
     .env = {{"SIMPLE_BACKUP_SUFFIX", "/../x"}}},
    // the target is a link to the very name the backup would take
    {.name = "BackupNameIsTheTarget", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav.bak", Target}}, .status = 1,
     .err = "qmt: t.sav: the backup name t.sav.bak is the target itself; the backup failed, nothing was written\n",
     .setup = [](const fs::path& d) { fs::create_symlink("t.sav.bak", d / "t.sav"); }},
    {.name = "BackupNameIsAHardLinkOfTheTarget", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 1,
     .err = "is the target itself; the backup failed, nothing was written", .errIsPart = true,
     .setup = [](const fs::path& d) { fs::create_hard_link(d / "t.sav", d / "t.sav.bak"); }},
    // a dry run refuses what the apply refuses
    {.name = "DryRunBackupOfDevice", .args = {"apply", "s.qmt", "/dev/null", "--all", "--grow", "--dry-run", "--backup"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: /dev/null: not a regular file; the backup failed, nothing was written\n"},
    {.name = "DryRunBackupNameIsTheTarget",
     .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup", "--dry-run"},
     .files = {{"s.qmt", Small}, {"t.sav.bak", Target}}, .status = 1,
     .err = "is the target itself", .errIsPart = true,
     .setup = [](const fs::path& d) { fs::create_symlink("t.sav.bak", d / "t.sav"); }},

    // --- what reaches the terminal
    {.name = "ShowControlCharacters", .args = {"show", "c.qmt"}, .files = {{"c.qmt", Controls}},
     .out = "title: \\x1B]0;owned\\x07\ncredit:\npage 0: P\\x1B[2J\n  0:0 offset 1 (0x1): \tf\\x7F\n"
            "  doc: \\x1B[31mred\n"},
    {.name = "ShowJsonControlCharacters", .args = {"show", "--json", "c.qmt"}, .files = {{"c.qmt", Controls}},
     .out = R"({"title": "\u001b]0;owned\u0007", "credit": "", "pages": [{"name": "P\u001b[2J", "flags": )"
            R"([{"name": "\u0009f\u007f", "offset": 1}], "doc": ["\u001b[31mred"]}]})"
            "\n"},
    {.name = "ErrorsQuoteNamesShortAndVisible", .args = {"apply", "l.qmt", "t.sav", "--set", "P/x=1"},
     .files = {{"l.qmt", "#tab\n\x1b[2J" + std::string(300, 'P') + "\nf\n1\n#end\n"}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: --set \"P/x=1\": no flag matches \"P/x\"; no page has that name; pages: 0 \"\\x1B[2J" +
            std::string(124, 'P') + "…\"\n" + TryHelp},
    {.name = "ArgumentsInErrorsVisible", .args = {"apply", "s.qmt", "t.sav", "--set", "\x1b[2J/\xC2\x9B" "1=1"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: --set \"\\x1B[2J/\\x9B1=1\": no flag matches \"\\x1B[2J/\\x9B1\"; no page has that name; "
            "pages: 0 \"Items\", 1 \"Story\"\n" + TryHelp},
    // a word CLI11 cannot take is quoted cut, as every argument is (a word of
    // 20,000 bytes, within the 32,767 characters of a Windows command line)
    {.name = "LongUnexpectedWordCut", .args = {"apply", "s.qmt", "t.sav", std::string(20000, 'w')},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .status = 2,
     .err = "qmt: The following argument was not expected: " + std::string(128, 'w') + "…\n" + TryHelp},
    {.name = "LongUnknownOptionCut", .args = {"show", "s.qmt", "--" + std::string(20000, 'o')},
     .files = {{"s.qmt", Small}}, .status = 2,
     .err = "qmt: The following argument was not expected: --" + std::string(126, 'o') + "…\n" + TryHelp},
    {.name = "LongOptionValueCut", .args = {"check", "--json=" + std::string(20000, 'v'), "s.qmt"},
     .files = {{"s.qmt", Small}}, .status = 2,
     .err = "qmt: Could not convert: --json = " + std::string(128, 'v') + "…\n" + TryHelp},
    // paths are printed as their own bytes, also those that are no UTF-8
    {.name = "TargetPathNotUtf8", .args = {"apply", "s.qmt", "slot\xe9.sav", "--all"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: cannot open 'slot\xe9.sav' for writing: No such file or directory\n", .notOnWindows = NotUtf8},
    {.name = "ProjectPathNotUtf8", .args = {"check", "p\xe9\x83\x5c.qmt"}, .status = 1,
     .err = "qmt: cannot open 'p\xe9\x83\x5c.qmt': No such file or directory\n", .notOnWindows = NotUtf8},
    {.name = "TargetNotUtf8Written", .args = {"apply", "s.qmt", "slot\xe9.sav", "--set", "0:0=0x21"},
     .files = {{"s.qmt", Small}, {"slot\xe9.sav", Target}}, .after = {{"slot\xe9.sav", "AB!DEFGH"}},
     .notOnWindows = NotUtf8},
    // names beyond ASCII, in arguments, files, backups and JSON
    {.name = "UnicodeNames", .args = {"diff", "--json", "セーブ 1.sav", "ｾｰﾌﾞ2.sav"},
     .files = {{"セーブ 1.sav", "AB"}, {"ｾｰﾌﾞ2.sav", "AC"}}, .status = 1,
     .out = R"({"old": {"path": "セーブ 1.sav", "size": 2}, "new": {"path": "ｾｰﾌﾞ2.sav", "size": 2}, )"
            R"("changes": [{"offset": 1, "old": 66, "new": 67, "flags": []}]})" "\n"},
    {.name = "UnicodeNameBackedUp", .args = {"apply", "s.qmt", "セーブ😀.sav", "--set", "0:0=0x21", "-b"},
     .files = {{"s.qmt", Small}, {"セーブ😀.sav", Target}},
     .after = {{"セーブ😀.sav", "AB!DEFGH"}, {"セーブ😀.sav.bak", Target}}},

    // --- complete-refs, which the bash completion asks: silent where the
    // project does not load, as the completion shows no message
    {.name = "CompletePages", .args = {"complete-refs", "pages", "s.qmt"}, .files = {{"s.qmt", Small}},
     .out = "@0\n0\nItems\n@1\n1\nStory\n"},
    {.name = "CompleteFlags", .args = {"complete-refs", "flags", "s.qmt"}, .files = {{"s.qmt", Small}},
     .out = "0:0\nItems/Potion\n0:1\nItems/Key\n1:0\nStory/Chapter\n1:1\nStory/Same as potion\n"},
    {.name = "CompleteFailedLoad", .args = {"complete-refs", "flags", "s.qmt"}, .files = {{"s.qmt", SeventeenFlags}},
     .status = 1},
    {.name = "CompleteMissingProject", .args = {"complete-refs", "pages", "x.qmt"}, .status = 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliProcessTest, testing::ValuesIn(ProcessCases), CaseName);

// Points the serial port `port` ("com9") of the Wine prefix that qmt.exe
// runs in at a new pseudo-terminal (/dev/ptmx), a device without offsets.
void PointSerialPortAtATerminal(const std::string& port) {
  // WINEPREFIX names the Wine prefix that qmt.exe runs in. Without it the assertion fails the case
  // and returns from the function.
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr);
  // Wine maps each DOS device name under dosdevices to the Unix path its link points to, so the
  // link named by `port` decides what that port opens.
  const fs::path link = fs::path(prefix) / "dosdevices" / port;
  std::error_code ec;
  // A link from an earlier case is removed first, because create_symlink fails on an existing
  // name; the error_code keeps a missing link from throwing.
  fs::remove(link, ec);
  // Each open of /dev/ptmx gives a new pseudo-terminal, a device where seeking fails, so no real
  // serial line is written.
  fs::create_symlink("/dev/ptmx", link);
}

// Windows' own: '\' as the separator, a path from the drive, the long-path
// prefix \\?\, and the null device NUL, which behaves as /dev/null does on
// Linux.
const CliCase WindowsCases[] = {
    {.name = "BackslashPath", .args = {"apply", "s.qmt", ".\\t.sav", "--set", "0:0=0x21", "--backup=numbered"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.~1~", "one"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~2~", Target}}},
    {.name = "BackslashPathMissing", .args = {"apply", "s.qmt", "saves\\none.sav", "--all"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: cannot open 'saves\\none.sav' for writing: No such file or directory\n"},
    {.name = "BackslashPathInJson", .args = {"check", "--json", ".\\nope.qmt"}, .status = 1,
     .out = R"({"files": [{"file": ".\\nope.qmt", "loads": false, "diagnostics": [{"line": null, "severity": )"
            R"("error", "code": "cannot-open", "message": "cannot open '.\\nope.qmt': No such file or directory"}]}]})"
            "\n"},
    {.name = "DrivePath", .args = {"apply", "s.qmt", "%DIR%\\t.sav", "--set", "0:0=0x21", "-b"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.bak", Target}}},
    {.name = "DrivePathFolder", .args = {"read", "%DIR%\\s.qmt", "%DIR%\\"}, .files = {{"s.qmt", Small}},
     .status = 1, .err = "qmt: cannot open '%DIR%\\': Is a directory\n"},
    {.name = "LongPathPrefix", .args = {"apply", "\\\\?\\%DIR%\\s.qmt", "\\\\?\\%DIR%\\t.sav", "--set", "0:0=0x21", "--backup=t"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~1~", Target}}},
    {.name = "NulWritten", .args = {"apply", "s.qmt", "NUL", "--set", "0:0=1", "--grow", "-v"},
     .files = {{"s.qmt", Small}}, .out = "2 -> 1\n"},
    {.name = "NulNotRead", .args = {"read", "s.qmt", "NUL"}, .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: cannot open 'NUL': not a regular file\n"},
    {.name = "NulNotBackedUp", .args = {"apply", "s.qmt", "NUL", "--all", "--grow", "--dry-run", "--backup"},
     .files = {{"s.qmt", Small}}, .status = 1,
     .err = "qmt: NUL: not a regular file; the backup failed, nothing was written\n"},
    // Windows' rename does not replace a file with the read-only attribute
    {.name = "ReadOnlyOldBackup", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup=simple"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"t.sav.bak", "old"}}, .status = 1,
     .err = "qmt: t.sav.bak: Permission denied; the backup failed, nothing was written\n",
     .setup = [](const fs::path& d) { fs::permissions(d / "t.sav.bak", fs::perms::owner_write, fs::perm_options::remove); }},
    // Names in another letter case are the same names: S.SAV.~1~ is a
    // numbered backup of t.sav's sibling s.sav (it used to be passed over:
    // "numbered" failed after 100 tries, "existing" made a simple backup)
    {.name = "NumberedBackupsInAnotherCase", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup=t"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"T.SAV.~1~", "one"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~2~", Target}}},
    {.name = "ExistingBackupsInAnotherCase", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}, {"T.Sav.~7~", "seven"}},
     .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.~8~", Target}}},
    // A serial port has no offsets: refused as Linux refuses a terminal
    // (its bytes used to go down the line, status 0). AUX is the first
    // serial port, also as aux.sav. The ports lead to a terminal of the
    // test's own (Wine's dosdevices), so that no real line is written.
    {.name = "SerialPortIsNoSave", .args = {"apply", "s.qmt", "COM9", "--set", "0:0=0x21", "--grow"},
     .files = {{"s.qmt", Small}}, .status = 1, .err = "qmt: cannot open 'COM9' for writing: Illegal seek\n",
     .setup = [](const fs::path&) { PointSerialPortAtATerminal("com9"); }},
    {.name = "AuxNameIsNoSave", .args = {"apply", "s.qmt", "aux.sav", "--set", "0:0=0x21", "--grow"},
     .files = {{"s.qmt", Small}}, .status = 1, .err = "qmt: cannot open 'aux.sav' for writing: Illegal seek\n",
     .setup = [](const fs::path&) { PointSerialPortAtATerminal("com1"); }},
    Usage("SuffixWithBackslash", Args({"apply", "s.qmt", "t.sav", "--all", "--suffix=.\\x"}),
          "qmt: --suffix \".\\x\": a suffix must not be empty or hold a '\\'\n"),
    {.name = "SuffixFromEnvironmentWithBackslash", .args = {"apply", "s.qmt", "t.sav", "--set", "0:0=0x21", "--backup"},
     .files = {{"s.qmt", Small}, {"t.sav", Target}}, .after = {{"t.sav", "AB!DEFGH"}, {"t.sav.bak", Target}},
     .env = {{"SIMPLE_BACKUP_SUFFIX", "\\..\\x"}}},
};

// Run by Windows/CliWindowsTest.Runs, which skips unless WindowsQmt names qmt.exe, with %DIR%
// replaced by the case's folder as Windows names it. T.SAV.~1~ counts as a numbered backup of
// t.sav and gives t.sav.~2~; T.Sav.~7~ makes --backup go on numbering to ~8~. NUL accepts writes
// with --grow but is refused for read and for a backup. A backslash in --suffix is a usage error,
// while one in SIMPLE_BACKUP_SUFFIX falls back to .bak, as a slash does on Linux.
INSTANTIATE_TEST_SUITE_P(Windows, CliWindowsTest, testing::ValuesIn(WindowsCases), CaseName);

// Sets or clears the append-only attribute; false where the filesystem or
// the user may not.
bool SetAppendOnly(const fs::path& path, bool on) {
  // Opened read-only, which is enough for the attribute ioctls; O_CLOEXEC keeps the descriptor out
  // of any process started meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Starts at 0, so the value is defined even when the open or the get fails.
  int flags = 0;
  // The current attributes are read first so that only FS_APPEND_FL changes. A failed open leaves
  // ok false, and neither ioctl is attempted.
  bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // Computed even when ok is false, but then unused, because the set below is skipped.
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  // Setting or clearing append-only needs CAP_LINUX_IMMUTABLE and a filesystem that supports the
  // attribute; lacking either makes the result false.
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  // Closed on every path where the open succeeded, including a failed get or set.
  if (fd >= 0) close(fd);
  return ok;
}

// An append-only file may be opened for writing only to append: the dry run
// refuses it as the apply does, rather than promising writes.
TEST_F(CliProcessTest, DryRunRefusesWhatTheApplyRefuses) {
  // WindowsQmt names a program only when the cases run qmt.exe, and then this Linux attribute
  // plays no part.
  if (!WindowsQmt().empty()) GTEST_SKIP() << "not on Windows: Windows has no append-only attribute";
  WriteFile(dir_ / "s.qmt", Small);
  WriteFile(dir_ / "t.sav", Target);
  // Without the capability or filesystem support the attribute cannot be set, so the test is
  // skipped instead of failed.
  if (!SetAppendOnly(dir_ / "t.sav", true)) GTEST_SKIP() << "no append-only attribute here";
  // The dry run comes first, so its refusal is seen on the untouched file; the apply is then
  // refused with the same words.
  for (const bool dryRun : {true, false}) {
    // Setting 0:0 writes offset 2, inside the 8 bytes, so only the append-only attribute stands in
    // the way.
    std::vector<std::string> args = {"apply", "s.qmt", "t.sav", "--set", "0:0=1"};
    if (dryRun) args.push_back("--dry-run");
    // Opening the file for writing without append fails with EPERM on an append-only file, in both
    // runs.
    const QmtRun run = RunQmt(args, {.dir = dir_});
    EXPECT_EQ(run.child.status, 1) << (dryRun ? "dry run" : "apply");
    EXPECT_EQ(run.out, "");
    // Both runs give the same message and status 1 with nothing on standard output: the dry run
    // lists no writes that the apply could not make.
    EXPECT_EQ(run.err, "qmt: cannot open 't.sav' for writing: Operation not permitted\n");
  }
  // Cleared so that the scratch folder can delete t.sav, which an append-only file does not allow;
  // checked because a failure would leave the file behind.
  EXPECT_TRUE(SetAppendOnly(dir_ / "t.sav", false));
  // Neither run changed any byte of the target.
  EXPECT_EQ(ReadFile(dir_ / "t.sav"), Target);
}

}  // namespace
