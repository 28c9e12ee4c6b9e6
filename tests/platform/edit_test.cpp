// The edit field, through the main window's own: MaxLength limits what the
// user types and pastes, never a text the program sets; a different text
// raises OnChange once, nested inside the setting, the same text nothing.
#include "gui_support.h"

namespace qmt_test {
namespace {

class PlatformTest : public GuiTest {};

TEST_F(PlatformTest, MaxLengthLimitsTypingAndPastingOnly) {
  Start();
  const QString longPath = "/" + QString(299, QLatin1Char('p'));
  Form1->Edit4->SetText(longPath);
  EXPECT_EQ(Form1->Edit4->Text(), longPath) << "a text set by the program stays whole";

  // Typing more onto it is refused; deleting works.
  Click(Form1->Edit4);
  Key(Form1->Edit4, Qt::Key_End);
  QTest::keyClicks(Form1->Edit4, "xyz");
  EXPECT_EQ(Form1->Edit4->Text(), longPath);
  Key(Form1->Edit4, Qt::Key_Backspace);
  EXPECT_EQ(Form1->Edit4->Text().size(), 299);

  // Pasting into an empty field keeps what fits, from the front.
  PasteReplacing(Form1->Edit4, QString(300, QLatin1Char('a')) + "END");
  EXPECT_EQ(Form1->Edit4->Text(), QString(255, QLatin1Char('a')));

  // Typing stops at the limit.
  TypeReplacing(Form1->Edit4, QString(254, QLatin1Char('b')) + "cde");
  EXPECT_EQ(Form1->Edit4->Text(), QString(254, QLatin1Char('b')) + "c");

  // Pasting into the middle cuts the pasted text, not the end of the field.
  TypeReplacing(Form1->Edit4, QString(250, QLatin1Char('x')) + "TAIL");
  Key(Form1->Edit4, Qt::Key_Home);
  QApplication::clipboard()->setText("123");
  Key(Form1->Edit4, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Form1->Edit4->Text(), "1" + QString(250, QLatin1Char('x')) + "TAIL");
}

TEST_F(PlatformTest, EditChangeRaisedOnceNestedAndOnlyOnDifferentText) {
  Start();
  TEdit* edit = Form1->Edit4;
  std::vector<QString> seen;
  int depth = 0;
  edit->OnChange = [&] {
    seen.push_back(edit->Text());
    // A nested change from inside the handler, as the value fields do.
    if (edit->Text() == "first" && depth == 0) {
      ++depth;
      edit->SetText("second");
      --depth;
      seen.push_back("after:" + edit->Text());
    }
  };
  edit->SetText("");
  EXPECT_TRUE(seen.empty()) << "the same text raises nothing";
  edit->SetText("first");
  EXPECT_EQ(seen, (std::vector<QString>{"first", "second", "after:second"}));
  seen.clear();
  edit->SetText("second");
  EXPECT_TRUE(seen.empty());
  edit->SetText("Second");  // compared case-sensitively
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace qmt_test
