// The write commands as a user gives them: type a value, choose a page and
// a flag, press a button; then the target file byte for byte.
#include <sys/stat.h>

#include <QAction>
#include <filesystem>
#include <set>

#include "gui_support.h"
#include "patcher/patcher.h"
#include "platform/path_text.h"
#include "project/tables.h"
#include "text/utf8.h"

namespace qmt_test {
namespace {

// Page 0: offsets 2 and 5; page 1: offset 5 again and 9 (past the end of
// the 8-byte target); page 2: no flags.
const char* const Project =
    "#tab\nFirst\na\n2\nb\n5\n"
    "#tab\nSecond\nc\n$5\nd\n9\n"
    "#tab\nNone\n#end\n";
const std::string Original = "ABCDEFGH";

class WriteCommandsTest : public GuiTest {
protected:
  // Writes the 8-byte target and the project into the scratch folder, then starts the window with
  // both paths as arguments: project first, target second.
  void StartWithTarget(const std::string& project = Project) {
    target = dir.Write("target.sav", Original);
    Start({dir.Write("p.qmt", project), target});
  }
  std::string Target() const { return ReadFile(target); }
  std::string target;
};

// Flag 1 of page 0 is b at offset 5. Edit2 takes a decimal value and Edit3 takes hex; each write
// touches only that one byte and shows no box.
TEST_F(WriteCommandsTest, ChosenFlagWritesOneByte) {
  StartWithTarget();
  ChooseFlag(1);
  TypeReplacing(Form1->Edit2, "10");
  Click(Form1->Button3);
  // The decimal 10 is the byte '\n', so only offset 5 changes, from 'F' to a newline.
  EXPECT_EQ(Target(), std::string("ABCDE\nGH"));
  EXPECT_TRUE(TakeBoxes().empty());

  // "ff" in Edit3 gives byte 0xff at the same offset 5, so that field is read as hex.
  TypeReplacing(Form1->Edit3, "ff");
  Click(Form1->Button3);
  EXPECT_EQ(Target(), std::string("ABCDE\xff" "GH"));
}

// Button4 writes every flag of the shown page: a gets the typed 49 ('1') at offset 2, and b, which
// has no typed value, gets 0 at offset 5.
TEST_F(WriteCommandsTest, PageButtonWritesEveryFlagOfThePageZeroWhereNothingTyped) {
  StartWithTarget();
  TypeReplacing(Form1->Edit2, "49");  // flag a := '1'
  Click(Form1->Button4);
  EXPECT_EQ(Target(), std::string("AB1DE\0GH", 8));
}

// Button5 writes pages in order 0, 1, 2. Page 0 puts 0 at 2 and 'B' at 5; page 1 then puts 'C' at
// 5 and 'D' at 9. Byte 8 was never written and reads 0, so the file becomes 10 bytes.
TEST_F(WriteCommandsTest, AllButtonWritesPagesInOrderLaterPageWinsAndGrowsFile) {
  StartWithTarget();
  ChooseFlag(1);
  TypeReplacing(Form1->Edit2, "66");  // page 0 flag b at 5 := 'B'
  // After the tab changes, the next typed value lands on flag c, page 1's first flag, as the
  // expected bytes show.
  ChooseTab(1);
  TypeReplacing(Form1->Edit2, "67");  // page 1 flag c at 5 := 'C'
  ChooseFlag(1);
  TypeReplacing(Form1->Edit2, "68");  // page 1 flag d at 9 := 'D'
  Click(Form1->Button5);
  // Offset 9 lies past the end: the file grows to 10 bytes.
  EXPECT_EQ(Target(), std::string("AB\0DEC" "GH\0D", 10));
}

// Page 2 declares no flags, so neither the one-flag nor the page button has anything to write, and
// neither shows a box.
TEST_F(WriteCommandsTest, PageWithoutFlagsWritesNothing) {
  StartWithTarget();
  ChooseTab(2);
  Click(Form1->Button3);
  Click(Form1->Button4);
  EXPECT_EQ(Target(), Original);
  EXPECT_TRUE(TakeBoxes().empty());
}

// Start() with no arguments loads no project. The target path is set straight into Edit4, and
// every write button then leaves the file as it was, without a box.
TEST_F(WriteCommandsTest, NoProjectLoadedOpensAndClosesButChangesNothing) {
  target = dir.Write("target.sav", Original);
  Start();
  Form1->Edit4->SetText(QString::fromStdString(target));
  for (TButton* b : {Form1->Button3, Form1->Button4, Form1->Button5}) Click(b);
  EXPECT_EQ(Target(), Original);
  EXPECT_TRUE(TakeBoxes().empty());
}

// name is the case's suffix in test names; make builds the path inside the fixture's scratch
// folder.
struct BadPath {
  const char* name;
  std::string (*make)(const ScratchFolder&);
};
void PrintTo(const BadPath& c, std::ostream* os) { *os << c.name; }

const BadPath BadPaths[] = {
    {"Empty", [](const ScratchFolder&) { return std::string(); }},
    {"Missing", [](const ScratchFolder& d) { return d / "missing.sav"; }},
    {"Folder", [](const ScratchFolder& d) { return d / ""; }},
    {"ReadOnly",
     [](const ScratchFolder& d) {
       std::string p = d.Write("ro.sav", "readonly");
       // Mode 0444 gives no write bit, so opening the file for update must fail.
       chmod(p.c_str(), 0444);
       return p;
     }},
};

class UnopenableTarget : public WriteCommandsTest, public ::testing::WithParamInterface<BadPath> {};

// Each of the three write buttons must show the open-failed box once and must not leave a new
// entry in the folder.
TEST_P(UnopenableTarget, EveryButtonShowsOpenMessageAndCreatesNothing) {
  const std::string path = GetParam().make(dir);
  Start({dir.Write("p.qmt", Project), path});
  // The folder's entry count before the clicks. Any file a failed open created would raise it.
  const auto before = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
  for (TButton* b : {Form1->Button3, Form1->Button4, Form1->Button5}) {
    // One answer is queued per click, because every box needs a scripted answer.
    MessageBoxSeam.QueueAnswer(IDOK);
    Click(b);
  }
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) ExpectErrorBox(box, QString::fromUtf8(TargetOpenFailedMessage));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), before);
  // Only this case has an existing file whose bytes can be checked afterwards.
  if (std::string(GetParam().name) == "ReadOnly") {
    EXPECT_EQ(ReadFile(path), "readonly");
  }
}

// The empty prefix together with param.name gives names such as
// UnopenableTarget.EveryButtonShowsOpenMessageAndCreatesNothing/ReadOnly.
INSTANTIATE_TEST_SUITE_P(, UnopenableTarget, ::testing::ValuesIn(BadPaths),
                         [](const auto& info) { return info.param.name; });

TEST_F(WriteCommandsTest, FailedWriteIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device whose writes fail, as /dev/full; all_or_nothing_test fails "
                  "every write of the window's commands through the file layer instead";
#endif
  // /dev/full opens without trouble, so the open succeeds and the failure comes only at the write.
  Start({dir.Write("p.qmt", Project), "/dev/full"});
  MessageBoxSeam.QueueAnswer(IDOK);
  Click(Form1->Button5);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  ExpectErrorBox(boxes[0], QString::fromUtf8(TargetWriteFailedMessage));
}

// A cancelled browse keeps the target field. The K1 action shows the same dialog as Button6, with
// the same title and filter 2.
TEST_F(WriteCommandsTest, BrowseSetsTargetPathAndCancelKeepsIt) {
  StartWithTarget();
  const std::string other = dir.Write("other.sav", "xx");
  OpenDialogSeam.QueueAnswer(std::nullopt);
  Click(Form1->Button6);
  EXPECT_EQ(Form1->Edit4->Text(), QString::fromStdString(target));

  OpenDialogSeam.QueueAnswer(QString::fromStdString(other));
  Form1->K1->Action()->trigger();
  EXPECT_EQ(Form1->Edit4->Text(), QString::fromStdString(other));
  ASSERT_EQ(OpenDialogSeam.Shown().size(), 2u);
  for (const ShownOpenDialog& d : OpenDialogSeam.Shown()) {
    EXPECT_EQ(d.title, "Open save-data file.");
    EXPECT_EQ(d.filterIndex, 2);
  }
  // The dialog's name field is empty on the second showing, because the cancel before it left no
  // name to remember.
  EXPECT_EQ(OpenDialogSeam.Shown()[1].fileName, "") << "a cancel confirms no name";
  Click(Form1->Button3);
  // Flag a has no typed value and is written as 0 at offset 2, growing the 2-byte file to 3.
  EXPECT_EQ(ReadFile(other), std::string("xx\0", 3)) << "flag a at offset 2 grew the chosen file";
  EXPECT_EQ(Target(), Original);
}

// Ctrl+O in Edit4 and the browse button share one remembered file name, but each opens with its
// own filter: 1 for Ctrl+O, 2 for browse.
TEST_F(WriteCommandsTest, DialogRemembersLastNameAcrossBothCommands) {
  StartWithTarget();
  const std::string project = dir / "p.qmt";
  OpenDialogSeam.QueueAnswer(QString::fromStdString(project));
  Key(Form1->Edit4, Qt::Key_O, Qt::ControlModifier);
  OpenDialogSeam.QueueAnswer(std::nullopt);
  Click(Form1->Button6);
  ASSERT_EQ(OpenDialogSeam.Shown().size(), 2u);
  const ShownOpenDialog& d = OpenDialogSeam.Shown()[1];
  EXPECT_EQ(d.fileName, QString::fromStdString(project));
  EXPECT_EQ(d.title, "Open save-data file.");
  EXPECT_EQ(d.filterIndex, 2);
  // Cancelling the browse leaves the target field unchanged, even though the dialog was shown with
  // the project's name in it.
  EXPECT_EQ(Form1->Edit4->Text(), QString::fromStdString(target));

  OpenDialogSeam.QueueAnswer(std::nullopt);
  Key(Form1->Edit4, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(OpenDialogSeam.Shown()[2].fileName, QString::fromStdString(project))
      << "the cancelled showing kept the remembered name";
  EXPECT_EQ(OpenDialogSeam.Shown()[2].filterIndex, 1);
}

// A path is the system's bytes: from the command line or the open dialog, it
// comes back out of the target field byte for byte, UTF-8 or not.
struct PathBytesCase {
  // A test-name suffix, the raw bytes of the target's name, and whether the path enters through
  // the open dialog or the command line.
  const char* name;
  std::string fileName;
  bool throughDialog;
};

void PrintTo(const PathBytesCase& c, std::ostream* os) { *os << c.name; }

class TargetPathBytes : public WriteCommandsTest, public ::testing::WithParamInterface<PathBytesCase> {};

TEST_P(TargetPathBytes, WriteGoesToThatFileAndCreatesNothing) {
  const PathBytesCase& c = GetParam();
#ifdef _WIN32
  if (!IsValidUtf8(c.fileName)) GTEST_SKIP() << "Windows' names are Unicode: bytes that are not UTF-8 name no file there";
#endif
  const std::string project = dir.Write("p.qmt", Project);
  target = dir.Write(c.fileName, Original);
  if (c.throughDialog) {
    Start({project});
    // The dialog answers with the path as text from PathToText. The write must still reach the
    // file whose name has these bytes.
    OpenDialogSeam.QueueAnswer(PathToText(target));
    Click(Form1->Button6);
  } else {
    Start({project, target});
  }
  Click(Form1->Button5);
  EXPECT_TRUE(TakeBoxes().empty());
  // No value was typed, so every flag writes 0. Offsets 2, 5 and 9 become 0, and offset 9 grows
  // the file to 10 bytes.
  EXPECT_EQ(Target(), std::string("AB\0DE\0GH\0\0", 10));
  std::set<std::string> names;
  // Only the target and the project may be in the folder. A write to a changed name would leave a
  // third entry.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(NameOf(entry.path()));
  EXPECT_EQ(names, (std::set<std::string>{c.fileName, "p.qmt"}));
}

const PathBytesCase PathBytesCases[] = {
    {"Latin1ByteOnCommandLine", "slot\xe9.sav", false},
    {"Latin1ByteThroughDialog", "slot\xe9.sav", true},
    {"ByteFFThroughDialog", "\xff\xfe.sav", true},
    {"CutUtf8SequenceOnCommandLine", "cut\xe3\x81.sav", false},
    {"EncodedSurrogateThroughDialog", "\xed\xa0\x80.sav", true},
    {"ValidUtf8OnCommandLine", "\xe6\x97\xa5\xe6\x9c\xac.sav", false},
};

INSTANTIATE_TEST_SUITE_P(, TargetPathBytes, ::testing::ValuesIn(PathBytesCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(WriteCommandsTest, TargetPathUsedAsTyped) {
  target = dir.Write("target.sav", Original);
  Start({dir.Write("p.qmt", Project)});
  TypeReplacing(Form1->Edit4, QString::fromStdString(target));
  // With no flag chosen, the value goes to flag a: 90 is 'Z' at offset 2.
  TypeReplacing(Form1->Edit2, "90");
  Click(Form1->Button3);
  EXPECT_EQ(Target(), std::string("ABZDEFGH"));

#ifdef _WIN32
  // The rest of the test needs a trailing blank to count as part of the name, which Windows drops.
  GTEST_SKIP() << "Windows drops blanks at the end of a name: \"target.sav \" is target.sav there";
#endif
  // A blank after the name is part of the path: no such file.
  QTest::keyClicks(Form1->Edit4, " ");
  // The open fails and shows one box, which needs a scripted answer.
  MessageBoxSeam.QueueAnswer(IDOK);
  Click(Form1->Button3);
  ASSERT_EQ(TakeBoxes().size(), 1u);
}

}  // namespace
}  // namespace qmt_test
