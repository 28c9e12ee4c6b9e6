// The application object's exception report: an exception that escapes an
// event handler is shown in a box with the application's title as caption,
// and the program goes on; before start-up sets the title, the title is the
// executable's name.
#include <stdexcept>

#include "gui_support.h"
#include "text/exceptions.h"

namespace qmt_test {
namespace {

class PlatformTest : public GuiTest {};

TEST_F(PlatformTest, EscapingExceptionIsReportedAndProgramGoesOn) {
  Start();
  int clicks = 0;
  Form1->Button5->OnClick = [&] {
    ++clicks;
    if (clicks == 1) throw Exception("Something failed");
    if (clicks == 2) throw std::runtime_error("plain failure.");
  };
  MessageBoxSeam.QueueAnswer(IDOK);
  MessageBoxSeam.QueueAnswer(IDOK);
  Click(Form1->Button5);
  Click(Form1->Button5);
  Click(Form1->Button5);
  EXPECT_EQ(clicks, 3);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Something failed.");
  EXPECT_EQ(boxes[0].caption, "トルメリア");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[1].text, "plain failure..") << "the full stop is always added";
}

TEST_F(PlatformTest, TitleBeforeStartUpSetsItIsExecutableName) {
  const char* argv[] = {"/some/folder/qmtedit", nullptr};
  TApplication bare(1, const_cast<char**>(argv));
  EXPECT_EQ(bare.Title(), "qmtedit");
  MessageBoxSeam.QueueAnswer(IDOK);
  bare.ShowException(EFOpenError("/x.qmt"));
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾌｧｲﾙ /x.qmt は開けません.");
  EXPECT_EQ(boxes[0].caption, "qmtedit");
}

}  // namespace
}  // namespace qmt_test
