// One load from start to end: what the window is told, the error box, what
// a reload keeps, files that cannot be read, and where a load stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "project_test_support.h"
#include "text/exceptions.h"

namespace qmt_test {
namespace {

using Calls = std::vector<std::string>;

// The calls a window gets when a load empties the project: tab list first, then an empty title,
// the value and page 0, with no repaint. A successful load gives a different order, as the next
// test shows.
const Calls EmptiedWindow = {"tabs:", "title:", "value", "page:0"};

// A success tells the window the title, then the tab names joined by "|", a repaint, page 0 and
// last the value. The failure and open-error tests compare against EmptiedWindow instead.
TEST_F(LoaderTest, SuccessRefreshesWindowInOrder) {
  ASSERT_EQ(Load("#title\nT\n#tab\nA\n#tab\nB\n#end"), 0);
  EXPECT_EQ(window.calls, (Calls{"title:T", "tabs:A|B", "repaint", "page:0", "value"}));
}

// "#end" alone is a success with zero pages. The full refresh still runs, with an empty title and
// tab list, and the credit becomes the empty string rather than NotLoadedCredit.
TEST_F(LoaderTest, ProjectWithoutPagesStillRefreshesWindow) {
  ASSERT_EQ(Load("#end"), 0);
  EXPECT_EQ(window.calls, (Calls{"title:", "tabs:", "repaint", "page:0", "value"}));
  EXPECT_EQ(ProjectCredit, "");
}

struct FailureCase {
  const char* name;
  std::string text;
  int code;
  const char* message;
  int stop_line;
  // LoadStopText(): the line stopped on and the one before it
  std::string stop_text = "";
  // Both stop texts stay empty when the load ran into the end of the file, as the two end-of-file
  // cases show.
  std::string before_text = "";
};
// Gives gtest the case name instead of a byte dump of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public LoaderTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure empties the project and the window first and then shows
// its one message; the successful refresh never happens.
TEST_P(Failures, EmptyProjectAndWindowThenShowMessage) {
  const FailureCase& c = GetParam();
  // A good project is loaded first, so the failure has something to empty. It has one page with
  // flag f, and a nonzero value is planted that AllValuesZero must find cleared.
  ASSERT_EQ(Load("#tab\nOld\nf\n5\n#end"), 0);
  FlagValues[0][0] = 77;

  EXPECT_EQ(Load(c.text), c.code);
  // The emptied window, then exactly one box. pages_at_box 0 and credit_at_box NotLoadedCredit
  // show that the tables were already emptied when the box appeared.
  Calls expected = EmptiedWindow;
  expected.push_back("box");
  EXPECT_EQ(window.calls, expected);
  EXPECT_EQ(window.boxes, std::vector<std::string>{c.message});
  EXPECT_EQ(window.pages_at_box, 0);
  EXPECT_EQ(window.credit_at_box, NotLoadedCredit);
  EXPECT_EQ(LoadStopLine(), c.stop_line);
  EXPECT_EQ(LoadStopText().line, c.stop_text);
  EXPECT_EQ(LoadStopText().before, c.before_text);
  EXPECT_EQ(Dump(), "");
  EXPECT_TRUE(AllValuesZero());
  // The table of the file's lines is released once the load ends, on failure too.
  EXPECT_EQ(ProjectLines, nullptr);
}

// BadOffsetCut shows that the stop text is cut to LoadStopTextBytes bytes. The negative cases show
// that an offset that looks like a failure code still fails as a bad offset, with its own text.
INSTANTIATE_TEST_SUITE_P(
    Project, Failures,
    ::testing::Values(
        FailureCase{"EndOfFileAfterPageName", "#tab\nA", ErrEndOfFile, MsgEndOfFile, 2},
        FailureCase{"EndOfFileAfterBlankLines", "#tab\nA\nf\n1\n\n\n\n", ErrEndOfFile, MsgEndOfFile, 7},
        FailureCase{"BadOffset", "#title\nT\n#tab\nA\nf\n1\ng\nx\n#end", ErrBadOffset, MsgBadOffset, 8, "x", "g"},
        FailureCase{"BadOffsetWithBlanks", "#tab\r\nA\r\n f \r\n\t12 \r\n#end", ErrBadOffset, MsgBadOffset, 4,
                    "\t12 ", " f "},
        FailureCase{"BadOffsetCut", "#tab\nA\nf\n" + std::string(LoadStopTextBytes + 5, '9') + "\n#end",
                    ErrBadOffset, MsgBadOffset, 4, std::string(LoadStopTextBytes, '9'), "f"},
        FailureCase{"EmptyOffsetLine", "#tab\nA\nf\n\n1\n#end", ErrBadOffset, MsgBadOffset, 4, "", "f"},
        FailureCase{"NegativeOffsetLikeEndOfFile", "#tab\nA\nf\n-1\n#end", ErrBadOffset, MsgBadOffset, 4, "-1", "f"},
        FailureCase{"NegativeOffsetLikeTooManyPages", "#tab\nA\nf\n-3\n#end", ErrBadOffset, MsgBadOffset, 4, "-3", "f"},
        FailureCase{"NegativeOffsetLikeNoCode", "#tab\nA\nf\n-100\n#end", ErrBadOffset, MsgBadOffset, 4, "-100",
                    "f"},
        FailureCase{"TooManyPages", [] {
                      std::string s;
                      for (int i = 0; i < 17; ++i) s += "#tab\n\nP" + std::to_string(i) + "\n";
                      return s + "#end";
                    }(),
                    ErrTooManyPages, MsgTooManyPages, 51, "P16", ""},
        FailureCase{"TooManyFlags", [] {
                      std::string s = "#tab\nA\n";
                      for (int i = 0; i < 17; ++i) s += "\nf\n1\n";
                      return s + "#end";
                    }(),
                    ErrTooManyFlags, MsgTooManyFlags, 52, "f", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure's stop texts stay readable until the next load, and a success clears both of them.
TEST_F(LoaderTest, ASuccessForgetsTheTextsOfTheLastFailure) {
  ASSERT_EQ(Load("#tab\nA\nf\nx\n#end"), ErrBadOffset);
  ASSERT_EQ(LoadStopText().line, "x");
  ASSERT_EQ(Load("#tab\nA\nf\n1\n#end"), 0);
  EXPECT_EQ(LoadStopText().line, "");
  EXPECT_EQ(LoadStopText().before, "");
}

// Each of the four failure codes maps to the message constant that the box shows.
TEST(LoadErrorMessage, GivesTheTextOfEachCode) {
  EXPECT_EQ(LoadErrorMessage(ErrEndOfFile), MsgEndOfFile);
  EXPECT_EQ(LoadErrorMessage(ErrBadOffset), MsgBadOffset);
  EXPECT_EQ(LoadErrorMessage(ErrTooManyPages), MsgTooManyPages);
  EXPECT_EQ(LoadErrorMessage(ErrTooManyFlags), MsgTooManyFlags);
}

// With no window set, a failure and a success both still change the tables and return their codes.
// The fixture's window records no call at all.
TEST_F(LoaderTest, WithoutWindowNothingIsShownButTheCodeReturns) {
  SetLoaderWindow(nullptr);
  EXPECT_EQ(Load("#tab\nA"), ErrEndOfFile);
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);
  EXPECT_EQ(Load("#tab\nA\n#end"), 0);
  EXPECT_EQ(Dump(), "A{}");
  EXPECT_TRUE(window.calls.empty());
}

// ---- Reloading ------------------------------------------------------------

TEST_F(LoaderTest, ReloadGivesSameTablesWithValuesBackToZero) {
  // Credit, two pages, flags and a document section, so Dump covers all that a load builds. Values
  // are planted in three cells, including the last one, [15][15], and every one must be zero after
  // the reload.
  const std::string text = "#copy\nC\n#tab\nA\nf\n1\ng\n2\n#doc\nd\n#eodoc\n#tab\nB\nh\n3\n#end";
  ASSERT_EQ(Load(text), 0);
  const std::string first = Dump();
  FlagValues[0][1] = 200;
  FlagValues[1][0] = 9;
  FlagValues[15][15] = 1;

  ASSERT_EQ(Load(text), 0);
  EXPECT_EQ(Dump(), first);
  EXPECT_TRUE(AllValuesZero());
  EXPECT_EQ(ProjectCredit, "C");
}

// A file without "#title" keeps the previous title and tells the window that kept title.
TEST_F(LoaderTest, TitleCarriesOverToFileWithoutTitle) {
  ASSERT_EQ(Load("#title\nFirst\n#copy\nC\n#end"), 0);
  ASSERT_EQ(Load("#tab\nA\n#end"), 0);
  EXPECT_EQ(ProjectTitle, "First");
  EXPECT_EQ(window.calls.front(), "title:First");
  EXPECT_EQ(ProjectCredit, "");  // the credit is not carried over
}

// The title variable keeps what the broken file set, yet the label is emptied. calls[1] is
// "title:" because the emptied window starts with "tabs:".
TEST_F(LoaderTest, TitleOfFailedFileStaysButLabelIsEmptied) {
  EXPECT_EQ(Load("#title\nBroken\n#tab\nA"), ErrEndOfFile);
  EXPECT_EQ(ProjectTitle, "Broken");
  EXPECT_EQ(window.calls[1], "title:");
}

// Only the second load's refresh is expected, and its title is empty since neither file sets one.
TEST_F(LoaderTest, CorrectFileLoadsAfterFailedOne) {
  ASSERT_EQ(Load("#tab\nA\nf\nbad\n#end"), ErrBadOffset);
  ASSERT_EQ(Load("#tab\nA\nf\n7\n#end"), 0);
  EXPECT_EQ(Dump(), "A{f=7}");
  EXPECT_EQ(window.calls, (Calls{"title:", "tabs:A", "repaint", "page:0", "value"}));
}

// ---- Title and credit longer than their buffers ----------------------------

TEST_F(LoaderTest, LongTitleAndCreditAreCutAtCharacterBoundary) {
  // 253 ASCII bytes, then double-byte characters: the cut falls after the
  // first of them (255 bytes), not inside the second.
  const std::string title = std::string(253, 't') + "\x82\xa0\x82\xa2\x82\xa4";
  // 254 ASCII bytes, then a double-byte character that would end at 256.
  const std::string credit = std::string(254, 'c') + "\x95\x5c" + "tail";
  ASSERT_EQ(Load("#title\n" + title + "\n#copy\n" + credit + "\n#end"), 0);
  EXPECT_EQ(ProjectTitle, title.substr(0, 255));
  EXPECT_EQ(ProjectCredit, credit.substr(0, 254));
  // The window is given the same cut title, not the full text.
  EXPECT_EQ(window.calls.front(), "title:" + title.substr(0, 255));
}

// kept is how many leading bytes of text CopyToTextBuffer must leave in the buffer.
struct CutCase {
  const char* name;
  std::string text;
  size_t kept;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class TextBuffer : public ::testing::TestWithParam<CutCase> {};

TEST_P(TextBuffer, CutsToAtMost255BytesOfWholeCharacters) {
  // The buffer starts with other text, so the case shows that the copy replaces it, and Empty
  // leaves it empty.
  std::string buffer = "previous";
  CopyToTextBuffer(buffer, GetParam().text);
  EXPECT_EQ(buffer, GetParam().text.substr(0, GetParam().kept));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Bytes as in CP932. 0x81, 0x82 and 0xFC start a pair, while 0xA0 and 0xB1 stand alone. A pair
// that would end past byte 255 is dropped whole. A lone lead byte with nothing after it is kept.
// In TrailLooksLikeLead the pairs start at odd indexes, so the pair at 253–254 fits and 255 bytes
// stay.
INSTANTIATE_TEST_SUITE_P(
    Project, TextBuffer,
    ::testing::Values(
        CutCase{"Empty", "", 0}, CutCase{"Short", "abc", 3}, CutCase{"Exactly255", std::string(255, 'a'), 255},
        CutCase{"Ascii256", std::string(256, 'a'), 255}, CutCase{"Ascii1000", std::string(1000, 'a'), 255},
        CutCase{"PairEndsAt255", std::string(253, 'a') + "\x82\xa0zz", 255},
        CutCase{"PairWouldEndAt256", std::string(254, 'a') + "\x82\xa0", 254},
        // Trail bytes that are themselves lead bytes: only a walk from the
        // start knows that byte 254 is the second half of a pair here.
        CutCase{"TrailLooksLikeLead", "a" + Repeat("\x81\x81", 130), 255},
        CutCase{"TrailLooksLikeLeadEven", Repeat("\x81\x81", 130), 254},
        CutCase{"HalfWidthKatakanaAreSingle", std::string(254, 'a') + "\xb1\xb1", 255},
        CutCase{"LoneLeadByteAtEndKept", std::string(254, 'a') + "\x82", 255},
        CutCase{"LeadBytesE0ToFC", std::string(254, 'a') + "\xfc\x40", 254},
        CutCase{"ByteA0IsSingle", std::string(254, 'a') + "\xa0\xa0", 255}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Files that cannot be read ----------------------------------------------

struct OpenCase {
  const char* name;
  // Each case builds its own unreadable path in the fixture's scratch folder.
  std::string (*make)(const ScratchFolder&);  // returns the path to load
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenErrors : public LoaderTest, public ::testing::WithParamInterface<OpenCase> {};

// The load lets the file-open error through for the caller's report, with
// the old project gone from the tables and from the window, and no box.
TEST_P(OpenErrors, RaiseFileOpenErrorWithProjectEmptied) {
  // A project with a credit, a page and a planted value is loaded first. window.Forget then makes
  // sure only the failing load's calls are compared.
  ASSERT_EQ(Load("#copy\nC\n#tab\nOld\nf\n5\n#end"), 0);
  FlagValues[0][0] = 3;
  window.Forget();
  ProjectFileName = GetParam().make(dir);
  try {
    // LoadProject reads the ProjectFileName set above and must throw. Reaching the next line fails
    // the test.
    LoadProject();
    FAIL() << "no EFOpenError";
  } catch (const EFOpenError& e) {
    // (what() cannot carry a zero byte, so that one path is compared alone.)
    if (ProjectFileName.find('\0') == std::string::npos) {
      // The message holds the path whole between its two fixed parts.
      EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + ProjectFileName + " は開けません");
    }
    EXPECT_EQ(e.Path(), ProjectFileName);
  }
  EXPECT_EQ(window.calls, EmptiedWindow);
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_EQ(Dump(), "");
  EXPECT_TRUE(AllValuesZero());
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);
  EXPECT_EQ(ProjectLines, nullptr);
  // No line was read, so the stop line is 0.
  EXPECT_EQ(LoadStopLine(), 0);
}

// d / "" names the folder itself, with a trailing separator. FolderInPlaceOfParent puts a regular
// file where a folder of the path should be. /dev/null is a character device, refused even though
// reading it would just give an empty file.
INSTANTIATE_TEST_SUITE_P(
    Project, OpenErrors,
    ::testing::Values(
        OpenCase{"MissingFile", [](const ScratchFolder& d) { return d / "missing.qmt"; }},
        OpenCase{"EmptyPath", [](const ScratchFolder&) { return std::string(); }},
        OpenCase{"Folder", [](const ScratchFolder& d) { return d / ""; }},
        OpenCase{"Fifo",
                 [](const ScratchFolder& d) {
                   std::string path = d / "pipe.qmt";
                   EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                   return path;
                 }},
        OpenCase{"CharacterDevice", [](const ScratchFolder&) { return std::string("/dev/null"); }},
        OpenCase{"PathWithZeroByte",
                 [](const ScratchFolder& d) {
                   // The part before the zero exists; it must not be read.
                   std::string path = d.Write("real.qmt", "#end");
                   return path + std::string(1, '\0') + "x";
                 }},
        OpenCase{"FolderInPlaceOfParent", [](const ScratchFolder& d) {
                   return d.Write("plain", "x") + "/inside.qmt";
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, UnreadableFileRaisesFileOpenError) {
  ProjectFileName = dir.Write("locked.qmt", "#end");
  // Mode 0 blocks reading for every user except root. Root gets the same check through a child
  // that runs as nobody.
  ASSERT_EQ(chmod(ProjectFileName.c_str(), 0), 0);
  if (geteuid() != 0) {
    EXPECT_THROW(LoadProject(), EFOpenError);
    EXPECT_EQ(ProjectCredit, NotLoadedCredit);
    return;
  }
  // Root reads every file: try as the user nobody in a child process.
  const qmt_test::ChildResult child = qmt_test::RunAsNobody([] {
    try {
      LoadProject();
    } catch (const EFOpenError&) {
      // Child exit codes: 0 means the open error was raised with the credit reset, and 2 means the
      // credit was not reset.
      return ProjectCredit == NotLoadedCredit ? 0 : 2;
    }
    return 1;
  });
  ASSERT_TRUE(child.exited) << child.Describe();
  EXPECT_EQ(child.status, 0) << "1: loaded anyway, 2: credit not reset, 100: could not drop privileges";
}

// The 200-byte folder and file names make a path over 400 bytes. The load must succeed and leave
// ProjectFileName exactly as it was.
TEST_F(LoaderTest, LongPathIsKeptWhole) {
  std::string name(200, 'n');
  std::string sub = dir / name;
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ProjectFileName = dir.Write(name + "/" + name + ".qmt", "#tab\nA\n#end");
  ASSERT_GT(ProjectFileName.size(), 400u);
  const std::string path = ProjectFileName;
  EXPECT_EQ(LoadProject(), 0);
  EXPECT_EQ(ProjectFileName, path);
  EXPECT_EQ(Dump(), "A{}");
}

// ---- Where a successful load stopped ----------------------------------------

TEST_F(LoaderTest, StopLineOfSuccessIsEndLineOrLastLine) {
  struct Case {
    const char* text;
    int line;
  };
  // The stop line is the line of "#end" when there is one, so "#end\nmore\nlines" stops at 3.
  // Otherwise it is the count of lines read: 0 for "", 2 for "\n\n", and 5 for a document with no
  // "#end". A final line end adds no line, so "#tab\nA\n#x\n" gives 3.
  for (const Case& c : {Case{"", 0}, Case{"\n\n", 2}, Case{"#tab\nA\n#end\nmore\nlines", 3},
                        Case{"#tab\nA\n#x\n", 3}, Case{"#tab\nA\n#doc\nd\n#eodoc", 5}, Case{"#end", 1}}) {
    ASSERT_EQ(Load(c.text), 0) << c.text;
    EXPECT_EQ(LoadStopLine(), c.line) << c.text;
  }
}

}  // namespace
}  // namespace qmt_test
