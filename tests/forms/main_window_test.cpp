// The main window as a user meets it: start-up with arguments, choosing
// tabs and flags, opening projects through Ctrl+O, failed loads, closing.

#include <QAction>
#include <QMenuBar>
#include <QTimer>

#include "gui_support.h"
#include "platform/path_text.h"
#include "project/tables.h"

namespace qmt_test {
namespace {

// Three pages; page 1 has three flags, page 2 none.
const char* const ThreePages =
    "#title\nThree\n#copy\nby me\n"
    "#tab\nItems\nPotion\n16\nKey\n17\n#doc\nItems doc\n#eodoc\n"
    "#tab\nStory\nChapter\n32\nBoss\n33\nEnding\n34\n#doc\nStory one\nStory two\n#eodoc\n"
    "#tab\nEmpty\n#doc\nNo flags here\n#eodoc\n#end\n";

// Adds nothing to GuiTest: it names the suite and is the base that the parameterized StartArgs
// suite builds on.
class MainWindowTest : public GuiTest {};

// Checks the state of a window with no project: no tabs, tab index -1, an empty flag list with
// item index -1, an empty memo and title label, and "0" in both value fields. Start-up without a
// project and every failed load use it, so a failure must leave the same state as never loading.
// The target field Edit4 is left out because a failed start-up still keeps the target given on the
// command line.
void ExpectEmptyWindow() {
  EXPECT_EQ(Form1->TabControl1->Bar()->count(), 0);
  EXPECT_EQ(Form1->TabControl1->TabIndex(), -1);
  EXPECT_EQ(Form1->ComboBox1->count(), 0);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), -1);
  EXPECT_TRUE(Form1->Memo1->Lines().isEmpty());
  EXPECT_EQ(Form1->Label1->Caption(), "");
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
}

// With no project, the caption is the fixed program title and the credit stays NotLoadedCredit. No
// message box is shown.
TEST_F(MainWindowTest, StartWithoutArgumentsShowsEmptyWindow) {
  Start();
  ExpectEmptyWindow();
  EXPECT_EQ(Form1->Edit4->Text(), "");
  EXPECT_EQ(Form1->Caption(), "トルメリア");
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);
  EXPECT_EQ(ProjectFileName, "");
  EXPECT_TRUE(TakeBoxes().empty());
}

// One start-up command line. The INSTANTIATE lambda uses name as each instance's test name, and
// PrintTo uses it in failure messages.
struct ArgsCase {
  const char* name;
  int extra;  // arguments after the project
  const char* expectedTarget;
};
// gtest calls this to print a case, so failures show the case name and not the struct's bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class StartArgs : public MainWindowTest, public ::testing::WithParamInterface<ArgsCase> {};

// The project is always the first argument, and the second becomes the target field's text. The
// path with a space is passed as one element and must come back whole. A third argument changes
// nothing: ThirdIgnored expects the same target as ProjectAndTarget. After loading, the first tab
// and its first flag are selected, and the memo shows that page's document.
TEST_P(StartArgs, ProjectLoadedAndTargetTaken) {
  const std::string project = dir.Write("p.qmt", ThreePages);
  std::vector<std::string> args = {project};
  if (GetParam().extra >= 1) args.push_back("/tmp/some target.sav");
  if (GetParam().extra >= 2) args.push_back("third-is-ignored");
  Start(args);
  EXPECT_EQ(ProjectFileName, project);
  EXPECT_EQ(Form1->Edit4->Text(), GetParam().expectedTarget);
  EXPECT_EQ(TabTexts(), (QStringList{"Items", "Story", "Empty"}));
  EXPECT_EQ(Form1->TabControl1->TabIndex(), 0);
  EXPECT_EQ(FlagItems(), (QStringList{"Potion", "Key"}));
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(Form1->Memo1->Lines(), QStringList{"Items doc"});
  EXPECT_EQ(Form1->Label1->Caption(), "Three");
  EXPECT_EQ(Form1->Caption(), "トルメリア");
  EXPECT_TRUE(TakeBoxes().empty());
}

// The empty first argument gives the instances no prefix. The lambda names each one by its case,
// for example StartArgs.ProjectLoadedAndTargetTaken/ProjectAndTarget.
INSTANTIATE_TEST_SUITE_P(, StartArgs,
                         ::testing::Values(ArgsCase{"ProjectOnly", 0, ""},
                                           ArgsCase{"ProjectAndTarget", 1, "/tmp/some target.sav"},
                                           ArgsCase{"ThirdIgnored", 2, "/tmp/some target.sav"}),
                         [](const auto& info) { return info.param.name; });

// The offset "12x" is no number, so loading reports MsgBadOffset. The box's answer is queued
// before Start because the box appears during start-up. The target argument is still taken, the
// window is never shown, and the rest is empty.
TEST_F(MainWindowTest, LoadErrorAtStartShowsBoxBeforeWindowThenOpensEmpty) {
  const std::string project = dir.Write("bad.qmt", "#tab\nPage\nflag\n12x\n#end\n");
  MessageBoxSeam.QueueAnswer(IDOK);
  Start({project, "target.sav"}, /*show=*/false);
  EXPECT_FALSE(Form1->isVisible());
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  ExpectErrorBox(boxes[0], QString::fromUtf8(MsgBadOffset));
  EXPECT_EQ(Form1->Edit4->Text(), "target.sav");
  EXPECT_EQ(Form1->Caption(), "トルメリア");
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);
  ExpectEmptyWindow();
}

// A project that cannot be opened at start-up gives one error box captioned with the program name.
// Through the dialog the caption is the window title instead. Form2 being created shows that
// start-up carried on after the box.
TEST_F(MainWindowTest, UnopenableProjectAtStartReportedWithProgramNameAsCaption) {
  const std::string missing = dir / "missing.qmt";
  MessageBoxSeam.QueueAnswer(IDOK);
  Start({missing}, false);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString::fromStdString("ﾌｧｲﾙ " + missing + " は開けません."));
  EXPECT_EQ(boxes[0].caption, "qmtedit");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  ASSERT_NE(Form2, nullptr);  // start-up went on
  EXPECT_EQ(Form1->Caption(), "トルメリア");
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);
  ExpectEmptyWindow();
}

// An empty first argument is still taken as a path to open. The message then has two spaces,
// because the empty name sits between them.
TEST_F(MainWindowTest, EmptyQuotedFirstArgumentFailsAsUnopenable) {
  MessageBoxSeam.QueueAnswer(IDOK);
  Start({""}, false);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾌｧｲﾙ  は開けません.");
}

// FlagValues is indexed by page, then flag. Typing 17 into the decimal field stores
// FlagValues[1][2] and shows "11", since 17 is 0x11. Choosing a flag shows that flag's stored
// value. Leaving a tab and coming back selects flag 0 again, whose value here is 0.
TEST_F(MainWindowTest, ChoosingTabsAndFlagsShowsTablesAndResetsToFirstFlag) {
  Start({dir.Write("p.qmt", ThreePages)});
  ChooseTab(1);
  EXPECT_EQ(Form1->TabControl1->TabIndex(), 1);
  EXPECT_EQ(FlagItems(), (QStringList{"Chapter", "Boss", "Ending"}));
  EXPECT_EQ(Form1->Memo1->Lines(), (QStringList{"Story one", "Story two"}));
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);

  ChooseFlag(2);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 2);
  TypeReplacing(Form1->Edit2, "17");
  EXPECT_EQ(FlagValues[1][2], 17);
  EXPECT_EQ(Form1->Edit3->Text(), "11");

  ChooseFlag(0);
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  ChooseFlag(2);
  EXPECT_EQ(Form1->Edit2->Text(), "17");
  EXPECT_EQ(Form1->Edit3->Text(), "11");

  // Another tab and back: the first flag is selected again.
  ChooseTab(0);
  ChooseTab(1);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(Form1->Edit2->Text(), "0");

  // A page without flags: empty list, its document, "0" in both fields.
  ChooseTab(2);
  EXPECT_EQ(Form1->ComboBox1->count(), 0);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), -1);
  EXPECT_EQ(Form1->Memo1->Lines(), QStringList{"No flags here"});
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
}

// ChooseTab selects flag 0, and flag 0 is also the flag typed into. So the stored 17 shows again
// after a round trip through another page.
TEST_F(MainWindowTest, ValueTypedOnPageStaysAcrossPageChanges) {
  Start({dir.Write("p.qmt", ThreePages)});
  ChooseTab(1);
  TypeReplacing(Form1->Edit2, "17");
  ChooseTab(0);
  ChooseTab(1);
  EXPECT_EQ(Form1->Edit2->Text(), "17");
  EXPECT_EQ(Form1->Edit3->Text(), "11");
}

// Ctrl+O works while the focus is in a value field. The dialog's filter holds description|pattern
// pairs. Its fileName is empty because no project was loaded yet.
TEST_F(MainWindowTest, CtrlOOpensProjectThroughDialog) {
  Start();
  const std::string project = dir.Write("p.qmt", ThreePages);
  OpenDialogSeam.QueueAnswer(QString::fromStdString(project));
  Click(Form1->Edit2);
  Key(Form1->Edit2, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(OpenDialogSeam.Shown().size(), 1u);
  const ShownOpenDialog& d = OpenDialogSeam.Shown()[0];
  EXPECT_EQ(d.title, "Open project file.");
  EXPECT_EQ(d.filterIndex, 1);
  EXPECT_EQ(d.filter, "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙ(*.QMT)|*.QMT|ｾｰﾌﾞﾃﾞｰﾀﾌｧｲﾙ(*.*)|*.*|全ﾌｧｲﾙ(*.*)|*.*");
  EXPECT_EQ(d.options, unsigned(ofHideReadOnly | ofPathMustExist | ofFileMustExist));
  EXPECT_EQ(d.fileName, "");
  EXPECT_EQ(ProjectFileName, project);
  EXPECT_EQ(TabTexts().size(), 3);
  EXPECT_EQ(Form1->Label1->Caption(), "Three");
}

// The bytes in the file name are not valid UTF-8. PathToText must still give the dialog a text
// that maps back to the same bytes, so that ProjectFileName equals the written path. The second,
// cancelled dialog is shown only to see that it is offered the loaded project's name.
TEST_F(MainWindowTest, ProjectPathThatIsNotUtf8LoadsThroughDialogByteForByte) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows' names are Unicode: bytes that are not UTF-8 name no file there";
#endif
  Start();
  const std::string project = dir.Write("p\xe9\xff.qmt", ThreePages);
  OpenDialogSeam.QueueAnswer(PathToText(project));
  Form1->KO1->Action()->trigger();
  EXPECT_EQ(ProjectFileName, project);
  EXPECT_EQ(TabTexts().size(), 3);
  EXPECT_TRUE(TakeBoxes().empty());
  OpenDialogSeam.QueueAnswer(std::nullopt);
  Form1->KO1->Action()->trigger();
  EXPECT_EQ(OpenDialogSeam.Shown()[1].fileName, PathToText(project)) << "the dialog offers it again";
}

// Cancelling the dialog loads nothing. The value typed into page 0's first flag stays both stored
// and shown.
TEST_F(MainWindowTest, CancelledProjectDialogKeepsProjectAndValues) {
  const std::string project = dir.Write("p.qmt", ThreePages);
  Start({project});
  TypeReplacing(Form1->Edit2, "200");
  OpenDialogSeam.QueueAnswer(std::nullopt);
  Form1->KO1->Action()->trigger();
  EXPECT_EQ(ProjectFileName, project);
  EXPECT_EQ(FlagValues[0][0], 200);
  EXPECT_EQ(Form1->Edit2->Text(), "200");
  EXPECT_EQ(TabTexts().size(), 3);
}

// Even reopening the same file resets every stored value. In the hex field, "ff" stores 255, and
// after the reload it is 0.
TEST_F(MainWindowTest, OpeningAnotherProjectClearsTypedValues) {
  const std::string project = dir.Write("p.qmt", ThreePages);
  Start({project});
  TypeReplacing(Form1->Edit3, "ff");
  EXPECT_EQ(FlagValues[0][0], 255);
  OpenDialogSeam.QueueAnswer(QString::fromStdString(project));
  Form1->KO1->Action()->trigger();
  EXPECT_EQ(FlagValues[0][0], 0);
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Form1->Edit3->Text(), "0");
}

// The bad file ends after a flag's offset without #end, so loading reports MsgEndOfFile and the
// window empties. The title read before the failure stays in ProjectTitle. The last step shows
// that the failure leaves nothing that keeps a good file from loading.
TEST_F(MainWindowTest, FailedLoadThroughDialogEmptiesWindow) {
  Start({dir.Write("p.qmt", ThreePages)});
  ChooseTab(1);
  const std::string bad = dir.Write("bad.qmt", "#title\nNew title\n#tab\nP\nf\n1\n");
  OpenDialogSeam.QueueAnswer(QString::fromStdString(bad));
  MessageBoxSeam.QueueAnswer(IDOK);
  Form1->KO1->Action()->trigger();
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  ExpectErrorBox(boxes[0], QString::fromUtf8(MsgEndOfFile));
  ExpectEmptyWindow();
  EXPECT_EQ(ProjectTitle, "New title");  // kept, though the label is empty
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);

  // And a correct file loads again at once.
  OpenDialogSeam.QueueAnswer(QString::fromStdString(dir / "p.qmt"));
  Form1->KO1->Action()->trigger();
  EXPECT_EQ(TabTexts().size(), 3);
  EXPECT_EQ(FlagItems(), (QStringList{"Potion", "Key"}));
}

// A folder path cannot be opened as a project. The path's exact form in the text is not pinned
// down, so only the text's two ends are checked. ProjectLines is released, and only one box
// appears.
TEST_F(MainWindowTest, UnopenableProjectThroughDialogEmptiesWindowWithOneMessage) {
  Start({dir.Write("p.qmt", ThreePages)});
  const std::string folder = dir / "";
  OpenDialogSeam.QueueAnswer(QString::fromStdString(folder));
  MessageBoxSeam.QueueAnswer(IDOK);
  Form1->KO1->Action()->trigger();
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("ﾌｧｲﾙ ")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.endsWith(" は開けません."));
  EXPECT_EQ(boxes[0].caption, "トルメリア");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  ExpectEmptyWindow();
  EXPECT_EQ(ProjectCredit, NotLoadedCredit);
  EXPECT_EQ(ProjectLines, nullptr);
}

TEST_F(MainWindowTest, CodePage932TextsDecodedForDisplay) {
  // Page name: 5C 7E as backslash and tilde, half-width katakana B1;
  // a flag name with a lone lead byte at the end; title in kanji.
  std::string text = "#title\n\x93\xfa\x96\x7b\n#tab\nA\\~\xb1\nflag\x82\n1\n#end\n";
  // The tab and flag texts are decoded from code page 932 for display. PageNames still holds the
  // file's raw bytes.
  Start({dir.Write("p.qmt", text)});
  EXPECT_EQ(Form1->Label1->Caption(), "日本");
  EXPECT_EQ(TabTexts(), QStringList{QString::fromUtf8("A\\~ｱ")});
  EXPECT_EQ(FlagItems(), QStringList{QString::fromUtf8("flag\xEF\xBF\xBD")});
  EXPECT_EQ(PageNames->Line(0), "A\\~\xb1");  // the table keeps the bytes
}

// Closing the window releases the page and flag name tables and sets them to null.
TEST_F(MainWindowTest, ClosingWindowRunsFormCloseOnce) {
  Start({dir.Write("p.qmt", ThreePages)});
  ASSERT_NE(PageNames, nullptr);
  Form1->close();
  EXPECT_EQ(PageNames, nullptr);
  for (const auto& list : FlagNames) EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(Form1->isVisible());
}

// The zero-delay timer fires only once Run's event loop is running. Closing the main window then
// ends the loop, so Run returns, and PageNames being null shows the close clean-up ran.
TEST_F(MainWindowTest, RunEndsWhenMainWindowCloses) {
  Start({}, false);
  QTimer::singleShot(0, Form1, [] { Form1->close(); });
  app->Run();  // returns only because the loop ended
  EXPECT_EQ(PageNames, nullptr);
}

}  // namespace
}  // namespace qmt_test
